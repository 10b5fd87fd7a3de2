#include "tools/zamu-host/event_tally.h"

#include "tracker/tracker_event.h"

namespace zamu {

void EventTally::Count(int32_t cmd, int32_t cid, uint64_t blobs) {
  ++events_;
  if (cmd < 0 || cmd > 3) {
    ++otherKinds_;
    return;
  }
  ++ofKind_[cmd];
  if (cmd == kCmdOpened) connections_[cid];
  if (cmd == kCmdFrame) {
    PerConnection& connection = connections_[cid];
    ++connection.frames;
    connection.blobs += blobs;
  }
}

uint64_t EventTally::OfKind(int32_t cmd) const {
  return cmd >= 0 && cmd <= 3 ? ofKind_[cmd] : otherKinds_;
}

std::string EventTally::Summary(const std::function<std::string(int32_t cid)>& addressOf,
                                uint64_t idleSent) const {
  std::string text = "events: " + std::to_string(ofKind_[kCmdOpened]) + " opened, " +
                     std::to_string(ofKind_[kCmdConnectFailed]) + " failed, " +
                     std::to_string(ofKind_[kCmdClosed]) + " closed, " +
                     std::to_string(ofKind_[kCmdFrame]) + " frames";
  if (otherKinds_ != 0) text += ", " + std::to_string(otherKinds_) + " of other kinds";
  text += "\n";
  for (const auto& [cid, connection] : connections_) {
    std::string address = addressOf(cid);
    text += "connection " + std::to_string(cid);
    if (!address.empty()) text += " (" + address + ")";
    text += ": " + std::to_string(connection.frames) + " frames, " +
            std::to_string(connection.blobs) + " blobs\n";
  }
  text += "idle notifications sent: " + std::to_string(idleSent) + "\n";
  return text;
}

}  // namespace zamu
