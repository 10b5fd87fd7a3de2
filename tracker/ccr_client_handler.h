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
  // Leaves the connector's registry, then the base closes the socket.
  ~CCRClientHandler() override;

  // Framing of whatever the socket has; -1 has the reactor close the handler.
  int handle_input(ACE_HANDLE handle = ACE_INVALID_HANDLE) override;
  // Queues CMD 2 (CMD 1 if never opened) and deletes the handler. Always 0.
  int handle_close(ACE_HANDLE handle = ACE_INVALID_HANDLE,
                   ACE_Reactor_Mask mask = ACE_Event_Handler::ALL_EVENTS_MASK) override;
  // Called by the connector once the connection exists, with the connector as arg: takes the
  // next connection id, binds it, queues CMD 0 and registers with the reactor. 0 or -1.
  int open(void* arg) override;

  // The connector whose queue and registry this handler uses; set before connecting.
  void set_connector(CCRConnector* connector) { connector_ = connector; }
  int32_t cid() const { return cid_; }

 private:
  class FrameSink;
  // Queues the CMD 3 event of a good frame; false when it could not be queued (the
  // connection then closes).
  bool QueueFrame(int32_t count, const uint8_t* samples);
  // One non-blocking receive into the read-ahead; false when it transferred nothing.
  bool FillReadAhead();

  CCRConnector* connector_ = nullptr;  // not owned
  int32_t cid_ = 0;
  BUFFER_BASIC buffer_;
  FrameCutter cutter_{buffer_};
  int32_t readAheadNext_ = 0;  // next byte of readAhead_ to frame
  int32_t readAheadEnd_ = 0;   // one past the last received byte
  uint8_t readAhead_[kReadAheadBytes];
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_CCR_CLIENT_HANDLER_H_
