// What the page's side panel shows, kept from the delivered events: each connection's address,
// whether it is open, its frame rate, blobs and bytes, and the count of each kind of event.
// A new viewer starts from this, and every viewer gets it again a few times a second, so the
// numbers stay right for a viewer that missed frames.
#ifndef ZAMU_TOOLS_BLOB_VIEW_VIEW_STATE_H_
#define ZAMU_TOOLS_BLOB_VIEW_VIEW_STATE_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "tools/blob_view/view_event.h"

namespace zamu {
namespace blob_view {

class ViewState {
 public:
  using Clock = std::chrono::steady_clock;

  // How many ended connections stay listed; open ones always are.
  static constexpr size_t kClosedKept = 16;

  explicit ViewState(Clock::time_point start) : start_(start) {}

  void Apply(const ViewEvent& event, Clock::time_point now);

  // The panel as one JSON object (no "dropped": that is per viewer):
  //   {"t":1.5,"events":130,"counts":{"opened":1,"failed":0,"closed":0,"frames":129},
  //    "connections":[{"cid":1,"address":"127.0.0.1:4000","open":true,"frames":129,
  //                    "fps":59.8,"blobs":20,"bytes":63000}]}
  // Rates are measured over about the last second; `now` also moves that window on.
  std::string Json(Clock::time_point now);

  // Seconds since the view started, as the page's log shows them.
  double SecondsAt(Clock::time_point when) const;

 private:
  struct Connection {
    std::string addressJson;
    bool open = true;
    uint64_t frames = 0;
    uint64_t blobs = 0;  // in the latest frame
    uint64_t bytes = 0;  // frame bytes as the tracker sent them
    // Two earlier readings of the frame count, for the rate over the window.
    Clock::time_point sampledAt[2];
    uint64_t sampledFrames[2] = {0, 0};
  };

  double Rate(Connection& connection, Clock::time_point now);
  void ForgetOldClosed();

  const Clock::time_point start_;
  uint64_t events_ = 0;
  uint64_t counts_[4] = {0, 0, 0, 0};
  std::map<int32_t, Connection> connections_;
  std::deque<int32_t> closed_;  // ended connections, oldest first
};

// The bytes a frame of `blobs` samples takes on the wire: count byte, three header bytes, the
// samples and the four-byte end marker.
constexpr uint64_t FrameBytes(uint64_t blobs) { return 4 + 24 * blobs + 4; }

}  // namespace blob_view
}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_VIEW_VIEW_STATE_H_
