/*
 * Folds events into running totals and per-connection records, then prints them as one JSON object
 * on request. Apply updates the counters and the connection map; Json walks that map and, through
 * Rate, also moves each connection's frame readings forward, so it is not a pure read. Nothing
 * here locks or reads a clock: the caller passes the time in and must keep calls on one object
 * from overlapping.
 */
#include "tools/blob_view/view_state.h"

#include <cstdio>

#include "tracker/tracker_event.h"

namespace zamu {
namespace blob_view {

void ViewState::Apply(const ViewEvent& event, Clock::time_point now) {
  ++events_;
  // The range test guards the array index: a code outside it still raises the total but no
  // per-kind count.
  if (event.cmd >= kCmdOpened && event.cmd <= kCmdFrame) ++counts_[event.cmd];
  switch (event.cmd) {
    case kCmdOpened: {
      Connection& connection = connections_[event.cid];
      // An id that comes back starts again from zero instead of adding to the earlier connection's
      // totals.
      connection = Connection();
      connection.addressJson = event.addressJson;
      connection.sampledAt[0] = connection.sampledAt[1] = now;
      return;
    }
    case kCmdClosed: {
      auto found = connections_.find(event.cid);
      // A repeated close stops here; otherwise the id would enter closed_ twice and use up two of
      // the kept places.
      if (found == connections_.end() || !found->second.open) return;
      found->second.open = false;
      closed_.push_back(event.cid);
      ForgetOldClosed();
      return;
    }
    case kCmdFrame: {
      auto found = connections_.find(event.cid);
      if (found == connections_.end()) return;
      found->second.frames += 1;
      // The blob count is replaced while the bytes add up: a frame of 20 blobs adds 4 + 24 * 20 +
      // 4 = 488.
      found->second.blobs = event.blobs;
      found->second.bytes += FrameBytes(event.blobs);
      return;
    }
    default:
      return;
  }
}

void ViewState::ForgetOldClosed() {
  while (closed_.size() > kClosedKept) {
    connections_.erase(closed_.front());
    closed_.pop_front();
  }
}

double ViewState::SecondsAt(Clock::time_point when) const {
  return std::chrono::duration<double>(when - start_).count();
}

// Frames over the time since the older of two readings; a reading is taken about every half
// second, so the window is between half a second and a second long.
double ViewState::Rate(Connection& connection, Clock::time_point now) {
  // With readings of 0 frames at 0.0 s and 30 at 0.5 s, a call at 1.0 s with 60 frames shifts them
  // to 0.5 s and 1.0 s, and the rate is (60 - 30) / 0.5 = 60.
  if (now - connection.sampledAt[1] >= std::chrono::milliseconds(500)) {
    connection.sampledAt[0] = connection.sampledAt[1];
    connection.sampledFrames[0] = connection.sampledFrames[1];
    connection.sampledAt[1] = now;
    connection.sampledFrames[1] = connection.frames;
  }
  if (!connection.open) return 0;
  double seconds = std::chrono::duration<double>(now - connection.sampledAt[0]).count();
  // No time has passed when the state is asked for at the very instant of opening; this avoids
  // dividing by zero.
  if (seconds <= 0) return 0;
  return static_cast<double>(connection.frames - connection.sampledFrames[0]) / seconds;
}

std::string ViewState::Json(Clock::time_point now) {
  char number[64];
  std::snprintf(number, sizeof number, "%.3f", SecondsAt(now));
  std::string json = std::string("{\"t\":") + number + ",\"events\":" + std::to_string(events_) +
                     ",\"counts\":{\"opened\":" + std::to_string(counts_[kCmdOpened]) +
                     ",\"failed\":" + std::to_string(counts_[kCmdConnectFailed]) +
                     ",\"closed\":" + std::to_string(counts_[kCmdClosed]) +
                     ",\"frames\":" + std::to_string(counts_[kCmdFrame]) + "},\"connections\":[";
  const char* separator = "";
  for (auto& [cid, connection] : connections_) {
    std::snprintf(number, sizeof number, "%.1f", Rate(connection, now));
    json += separator;
    // The address goes in unescaped, so it must already be a JSON value.
    json += "{\"cid\":" + std::to_string(cid) + ",\"address\":" + connection.addressJson +
            ",\"open\":" + (connection.open ? "true" : "false") +
            ",\"frames\":" + std::to_string(connection.frames) + ",\"fps\":" + number +
            ",\"blobs\":" + std::to_string(connection.blobs) +
            ",\"bytes\":" + std::to_string(connection.bytes) + "}";
    separator = ",";
  }
  return json + "]}";
}

}  // namespace blob_view
}  // namespace zamu
