/*
 * Keeps totals by event kind and a record per connection id, and turns both into text at the end.
 * Count takes the events one by one; Summary only reads what they left, so calling it changes
 * nothing. An event's time goes into one of the connection's optional fields, and which of these
 * are set decides the wording of its line. Closed connections are also grouped by address, so that
 * each address is probed once.
 */
#include "tools/zamu-host/event_tally.h"

#include <cstdio>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {
namespace {

std::string Seconds(EventTally::TimePoint from, EventTally::TimePoint to) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(to - from).count());
  return text;
}

}  // namespace

void EventTally::Count(int32_t cmd, int32_t cid, uint64_t blobs, TimePoint at) {
  ++events_;
  // The range test guards the array index below: a cmd of -1 or 7 raises events_ and otherKinds_
  // and touches no connection.
  if (cmd < 0 || cmd > 3) {
    ++otherKinds_;
    return;
  }
  ++ofKind_[cmd];
  if (cmd == kCmdOpened) connections_[cid].opened = at;
  if (cmd == kCmdFrame) {
    PerConnection& connection = connections_[cid];
    ++connection.frames;
    connection.blobs += blobs;
    connection.lastFrame = at;
  }
  if (cmd == kCmdClosed) {
    // A lookup with find keeps a close for an id without an earlier open or frame from adding an
    // empty connection to the summary; ofKind_ has counted it by then.
    auto connection = connections_.find(cid);
    if (connection != connections_.end()) connection->second.closed = at;
  }
}

uint64_t EventTally::OfKind(int32_t cmd) const {
  return cmd >= 0 && cmd <= 3 ? ofKind_[cmd] : otherKinds_;
}

std::string EventTally::Summary(
    const std::function<std::string(int32_t cid)>& addressOf, uint64_t idleSent, TimePoint now,
    const std::function<bool(const std::string& address)>& stillAccepts) const {
  std::string text = "events: " + std::to_string(ofKind_[kCmdOpened]) + " opened, " +
                     std::to_string(ofKind_[kCmdConnectFailed]) + " failed, " +
                     std::to_string(ofKind_[kCmdClosed]) + " closed, " +
                     std::to_string(ofKind_[kCmdFrame]) + " frames";
  if (otherKinds_ != 0) text += ", " + std::to_string(otherKinds_) + " of other kinds";
  text += "\n";
  // Addresses whose connections ended, with those connections, in the order of the ids.
  std::vector<std::pair<std::string, std::vector<int32_t>>> ended;
  for (const auto& [cid, connection] : connections_) {
    std::string address = addressOf(cid);
    text += "connection " + std::to_string(cid);
    if (!address.empty()) text += " (" + address + ")";
    text += ": " + std::to_string(connection.frames) + " frames, " +
            std::to_string(connection.blobs) + " blobs";
    // A record made by a frame alone has no opening time, so it takes neither branch and its line
    // ends after the blob count.
    if (connection.closed && connection.opened) {
      text += "; closed " + Seconds(*connection.opened, *connection.closed) + " after it opened, ";
      text += connection.lastFrame
                  ? Seconds(*connection.lastFrame, *connection.closed) + " after its last frame"
                  : "before any frame";
    } else if (connection.opened) {
      text += "; open when the run stopped, ";
      text += connection.lastFrame
                  ? "its last frame " + Seconds(*connection.lastFrame, now) + " before"
                  : "no frame yet";
    }
    text += "\n";
    if (connection.closed && !address.empty()) {
      // The search keeps addresses in the order of their first closed id: with ids 1 and 3 on A
      // and 2 on B, the groups are A (1, 3), then B (2).
      auto same = ended.begin();
      while (same != ended.end() && same->first != address) ++same;
      if (same == ended.end()) {
        ended.push_back({address, {cid}});
      } else {
        same->second.push_back(cid);
      }
    }
  }
  for (const auto& [address, cids] : ended) {
    if (!stillAccepts(address)) continue;
    std::string which = cids.size() == 1 ? "connection " : "connections ";
    for (size_t i = 0; i < cids.size(); ++i) which += (i ? ", " : "") + std::to_string(cids[i]);
    const char* it = cids.size() == 1 ? "it" : "them";
    text += which + " ended while " + address + " still accepts connections: the tracker closed " +
            it + ", or sent what the module refuses (a CMD 2 says no more); zamu-tracker check " +
            address + " shows which\n";
  }
  text += "idle notifications sent: " + std::to_string(idleSent) + "\n";
  return text;
}

}  // namespace zamu
