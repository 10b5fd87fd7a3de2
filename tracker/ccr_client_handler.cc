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
  if (connector_ != nullptr) {
    connector_->Registry().unbind(cid_);
    connector_->Queue().Unreserve(reservedSlots_);
  }
  FreeEvent(closing_);  // a connection shut by the connector's teardown reports no close
  buffer_.FreeStorage();
}

bool CCRClientHandler::PrepareRecords(CCRConnector* connector) {
  connector_ = connector;
  closing_ = NewShortEvent(0, kCmdConnectFailed);
  if (closing_ != nullptr && connector_->Queue().Reserve(2)) {
    reservedSlots_ = 2;
    return true;
  }
  FreeEvent(closing_);
  closing_ = nullptr;
  return false;
}

int CCRClientHandler::open(void* arg) {
  // ACE passes its connector base; convert through it to reach the derived connector.
  connector_ = static_cast<CCRConnector*>(static_cast<ConnectorBase*>(arg));
  if (connector_ == nullptr) return -1;
  // Made before the id is taken: without it the attempt fails as a whole (CMD 1, CID 0).
  TrackerEvent* opened = NewShortEvent(0, kCmdOpened);
  if (opened == nullptr) return -1;  // the connector closes us
  const int32_t cid = connector_->NextConnectionId();
  const int bound = connector_->Registry().bind(cid, this);
  cid_ = cid;
  opened->CID = cid_;
  if (reservedSlots_ > 0) {
    --reservedSlots_;
    connector_->Queue().PushReserved(opened);
  } else {
    connector_->PushEvent(opened);
  }
  // Unbound, the handler would escape the connector's teardown; close it instead.
  if (bound == -1) return -1;
  return ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH>::open(arg);
}

int CCRClientHandler::handle_input(ACE_HANDLE) {
  // An epoll reactor disarms a descriptor while its handler runs, so that with several threads
  // in the loop no handler runs twice at once. Left to the reactor, the re-arming would follow
  // the close of a handler too, matched only by descriptor and address: a newer connection that
  // took both over meanwhile, and is running on another thread, would be re-armed under it.
  // Re-arming here, while open and before returning, leaves nothing to match.
  const int result = ReceiveAvailable();
  if (result == 0 && reactor() != nullptr && reactor()->resume_handler(this) == -1) return -1;
  return result;
}

int CCRClientHandler::ReceiveAvailable() {
  // A peer that sends faster than we frame must not keep the loop from its other handlers and
  // from the quit notification, so one call takes at most kReceivesPerCall chunks; the reactor
  // calls again while the socket stays readable.
  FrameSink sink(*this);
  for (int receive = 0; receive < kReceivesPerCall; ++receive) {
    const int32_t run = FillReadAhead();
    if (run == 0) return receive == 0 ? -1 : 0;
    if (!cutter_.Consume(readAhead_, run, sink)) return -1;
    // A short receive emptied the socket: asking again would only answer "nothing yet" and
    // cost a system call per readiness. Bytes that arrive now make it readable again.
    if (run < kReadAheadBytes) return 0;
  }
  return 0;
}

int32_t CCRClientHandler::FillReadAhead() {
  const ssize_t received = ReceiveNow(peer(), readAhead_, sizeof readAhead_);
  return received > 0 ? static_cast<int32_t>(received) : 0;
}

bool CCRClientHandler::QueueFrame(int32_t count, const uint8_t* samples) {
  // Out of memory, or the queue's byte cap reached: the connection closes.
  return connector_->PushEvent(NewFrameEvent(cid_, count, samples));
}

int CCRClientHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask) {
  buffer_.Reset();  // unframed bytes go with the connection
  QueueClose();
  if (reference_counting_policy().value() ==
      ACE_Event_Handler::Reference_Counting_Policy::DISABLED) {
    destroy();
  }
  return 0;
}

void CCRClientHandler::QueueClose() {
  const int32_t cmd = cid_ != 0 ? kCmdClosed : kCmdConnectFailed;
  if (connector_ == nullptr) return;
  if (closing_ != nullptr && reservedSlots_ > 0) {
    RetagShortEvent(closing_, cid_, cmd);
    --reservedSlots_;
    connector_->Queue().PushReserved(closing_);
    closing_ = nullptr;
  } else {
    // Not prepared (driven directly, as benchmarks do): made now, if memory allows.
    connector_->PushEvent(NewShortEvent(cid_, cmd));
  }
  connector_->Queue().Unreserve(reservedSlots_);
  reservedSlots_ = 0;
}

}  // namespace zamu
