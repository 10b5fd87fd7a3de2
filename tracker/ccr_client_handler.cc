#include "tracker/ccr_client_handler.h"

#include <ace/Reactor.h>

#include <cstring>

#include "tracker/ccr_connector.h"
#include "tracker/receive_now.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace {

constexpr uint8_t kEndMarker[4] = {0x43, 0x43, 0x56, 0x00};

using ConnectorBase = ACE_Connector<CCRClientHandler, ACE_SOCK_Connector>;

}  // namespace

CCRClientHandler::CCRClientHandler()
    : ACE_Svc_Handler<ACE_SOCK_Stream, ACE_MT_SYNCH>(nullptr, nullptr, ACE_Reactor::instance()) {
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
  for (int receive = 0; receive < kReceivesPerCall; ++receive) {
    if (!FillReadAhead()) return receive == 0 ? -1 : 0;
    while (readAheadNext_ < readAheadEnd_) {
      if (ConsumeByte(readAhead_[readAheadNext_++]) == -1) return -1;
    }
  }
  return 0;
}

bool CCRClientHandler::FillReadAhead() {
  const ssize_t received = ReceiveNow(peer(), readAhead_, sizeof readAhead_);
  readAheadNext_ = 0;
  readAheadEnd_ = received > 0 ? static_cast<int32_t>(received) : 0;
  return received > 0;
}

int CCRClientHandler::ConsumeByte(uint8_t byte) {
  if (buffer_.EnsureRoom(1) != 1) return -1;  // out of memory: close
  *buffer_.GetWritePtr() = byte;
  buffer_.AdvanceWrite(1);
  if (buffer_.GetUnread() > kMaxFrameBytes) return -1;
  if (buffer_.GetUnread() >= 4 &&
      std::memcmp(buffer_.GetWritePtr() - 4, kEndMarker, sizeof kEndMarker) == 0) {
    buffer_.AdvanceWrite(-4);
    if (ParseFrame() == -1) return -1;
  }
  return 0;
}

int CCRClientHandler::ParseFrame() {
  const int32_t frameBytes = buffer_.GetUnread();
  if (frameBytes == 0) return 0;  // a marker right after a marker: no frame
  const int32_t count = *buffer_.GetReadPtr();
  buffer_.AdvanceRead(4);  // count byte and three unexamined bytes
  if (buffer_.GetUnread() != 24 * count) return -1;
  TrackerEvent* frame = NewFrameEvent(cid_, count, buffer_.GetReadPtr());
  if (frame == nullptr) return -1;  // out of memory: close
  buffer_.Reset();
  connector_->PushEvent(frame);
  return 0;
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
