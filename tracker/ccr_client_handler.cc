#include "tracker/ccr_client_handler.h"

#include <ace/Reactor.h>

#include <cstring>

#include "tracker/ccr_connector.h"
#include "tracker/receive_now.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace {

using ConnectorBase = ACE_Connector<CCRClientHandler, ACE_SOCK_Connector>;

}  // namespace

// What the cutter finds goes straight to the queue; markers without a frame and the reason
// for a close are of no interest here.
class CCRClientHandler::FrameSink {
 public:
  explicit FrameSink(CCRClientHandler& handler) : handler_(handler) {}
  bool OnFrame(int32_t count, const uint8_t* samples, int64_t) {
    return handler_.QueueFrame(count, samples);
  }
  void OnEmptyMarker(int64_t) {}
  void OnClose(const StreamClose&) {}

 private:
  CCRClientHandler& handler_;
};

// No reactor until the connector hands over its own as part of the connect: the process-wide
// one would be made for nothing (it is never used) and, on Linux, is select-based.
CCRClientHandler::CCRClientHandler()
    : ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH>(nullptr, nullptr, nullptr) {
  buffer_.Reserve(kMaxFrameBytes);
}

CCRClientHandler::~CCRClientHandler() {
  if (connector_ != nullptr) connector_->Registry().unbind(cid_);
  buffer_.FreeStorage();
}

int CCRClientHandler::open(void* arg) {
  // ACE passes its connector base; convert through it to reach the derived connector.
  connector_ = static_cast<CCRConnector*>(static_cast<ConnectorBase*>(arg));
  if (connector_ == nullptr) return -1;
  const int32_t cid = connector_->NextConnectionId();
  const int bound = connector_->Registry().bind(cid, this);
  cid_ = cid;
  TrackerEvent* opened = NewShortEvent(cid_, kCmdOpened);
  if (opened == nullptr) return -1;  // the connector closes us
  connector_->PushEvent(opened);
  // Unbound, the handler would escape the connector's teardown; close it instead.
  if (bound == -1) return -1;
  return ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH>::open(arg);
}

int CCRClientHandler::handle_input(ACE_HANDLE) {
  // Read-ahead is empty here: a call only stops mid-chunk when the connection is to close.
  // A peer that sends faster than we frame must not keep the loop from its other handlers and
  // from the quit notification, so one call takes at most kReceivesPerCall chunks; the reactor
  // calls again while the socket stays readable.
  FrameSink sink(*this);
  for (int receive = 0; receive < kReceivesPerCall; ++receive) {
    if (!FillReadAhead()) return receive == 0 ? -1 : 0;
    const int32_t run = readAheadEnd_ - readAheadNext_;
    readAheadNext_ = readAheadEnd_;
    if (!cutter_.Consume(readAhead_ + readAheadEnd_ - run, run, sink)) return -1;
  }
  return 0;
}

bool CCRClientHandler::FillReadAhead() {
  const ssize_t received = ReceiveNow(peer(), readAhead_, sizeof readAhead_);
  readAheadNext_ = 0;
  readAheadEnd_ = received > 0 ? static_cast<int32_t>(received) : 0;
  return received > 0;
}

bool CCRClientHandler::QueueFrame(int32_t count, const uint8_t* samples) {
  TrackerEvent* frame = NewFrameEvent(cid_, count, samples);
  if (frame == nullptr) return false;  // out of memory: close
  connector_->PushEvent(frame);
  return true;
}

int CCRClientHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask) {
  TrackerEvent* closed = NewShortEvent(cid_, cid_ != 0 ? kCmdClosed : kCmdConnectFailed);
  buffer_.Reset();
  readAheadNext_ = readAheadEnd_ = 0;  // unframed bytes go with the connection
  if (connector_ != nullptr) {
    if (closed != nullptr) connector_->PushEvent(closed);
  } else {
    FreeEvent(closed);
  }
  if (reference_counting_policy().value() ==
      ACE_Event_Handler::Reference_Counting_Policy::DISABLED) {
    destroy();
  }
  return 0;
}

}  // namespace zamu
