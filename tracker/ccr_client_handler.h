// The network side of one tracker connection: cuts the server's byte stream into frames at the
// end marker and queues an event for the opening, for every good frame and for the close.
#ifndef ZAMU_TRACKER_CCR_CLIENT_HANDLER_H_
#define ZAMU_TRACKER_CCR_CLIENT_HANDLER_H_

#include <ace/SOCK_Stream.h>
#include <ace/Svc_Handler.h>
#include <ace/Synch_Traits.h>

#include <cstdint>

#include "tracker/buffer_basic.h"
#include "tracker/frame_cutter.h"
#include "tracker/tracker_event.h"

namespace zamu {

class CCRConnector;

class CCRClientHandler : public ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH> {
 public:
  // Frames with up to this many bytes (marker included) are accepted; one more closes.
  static constexpr int32_t kMaxFrameBytes = FrameCutter::kMaxFrameBytes;
  // Bytes taken from the socket per receive; each receive is then framed as one run.
  static constexpr int32_t kReadAheadBytes = 8192;
  // Receives per readiness before the handler yields to the rest of the loop.
  static constexpr int kReceivesPerCall = 8;

  // Create with new only: the handler deletes itself when it is closed.
  CCRClientHandler();
  // Leaves the connector's registry, gives back what PrepareRecords set aside and was not used,
  // then the base closes the socket.
  ~CCRClientHandler() override;

  // Framing of whatever the socket has; -1 has the reactor close the handler. On 0 the handler
  // has already been given back to the reactor for its next readiness.
  int handle_input(ACE_HANDLE handle = ACE_INVALID_HANDLE) override;
  // The handler, not the reactor, re-arms its descriptor after each readiness (see handle_input).
  int resume_handler() override { return ACE_Event_Handler::ACE_APPLICATION_RESUMES_HANDLER; }
  // Queues CMD 2 (CMD 1 if never opened) and deletes the handler. Always 0.
  int handle_close(ACE_HANDLE handle = ACE_INVALID_HANDLE,
                   ACE_Reactor_Mask mask = ACE_Event_Handler::ALL_EVENTS_MASK) override;
  // Called by the connector once the connection exists, with the connector as arg: makes the
  // CMD 0 record, then takes the next connection id, binds it, queues CMD 0 and registers with
  // the reactor. 0 or -1; without memory for CMD 0 no id is taken, and the close reports the
  // attempt as failed.
  int open(void* arg) override;

  // The connector whose queue and registry this handler uses; set before connecting.
  void set_connector(CCRConnector* connector) { connector_ = connector; }
  // Sets the connector and sets aside what the connection must be able to report later, when
  // memory may have run out: its closing record, and queue slots for it and for CMD 0. False,
  // with nothing held, when memory ran out now.
  bool PrepareRecords(CCRConnector* connector);
  int32_t cid() const { return cid_; }

 private:
  class FrameSink;
  // handle_input's work: receive and frame at most kReceivesPerCall chunks. 0 or -1.
  int ReceiveAvailable();
  // Queues the CMD 3 event of a good frame; false when it could not be queued (the
  // connection then closes).
  bool QueueFrame(int32_t count, const uint8_t* samples);
  // One non-blocking receive into readAhead_: the bytes received, 0 when it transferred
  // nothing (closed, reset or nothing yet).
  int32_t FillReadAhead();

  // Queues the record of the close (CMD 2, or CMD 1 before open) and gives back what is set
  // aside and unused.
  void QueueClose();

  CCRConnector* connector_ = nullptr;  // not owned
  int32_t cid_ = 0;
  TrackerEvent* closing_ = nullptr;  // owned until pushed; made by PrepareRecords
  int reservedSlots_ = 0;            // queue slots set aside by PrepareRecords, not yet used
  BUFFER_BASIC buffer_;
  FrameCutter cutter_{buffer_};
  uint8_t readAhead_[kReadAheadBytes];  // each receive, framed as one run before the next
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_CCR_CLIENT_HANDLER_H_
