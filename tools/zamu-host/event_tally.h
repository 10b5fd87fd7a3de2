// Counts of what run mode delivered, for the summary it prints at the end: events of each kind,
// and per connection its frames and blobs and how it ended, as far as the host can know it.
#ifndef ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_
#define ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zamu {

class EventTally {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // One delivered event at time `at`; `blobs` is the length of its VEV list (CMD 3).
  void Count(int32_t cmd, int32_t cid, uint64_t blobs, TimePoint at = TimePoint());

  uint64_t events() const { return events_; }
  uint64_t OfKind(int32_t cmd) const;

  // Lines of the summary at time `now`, each ending in '\n':
  //   events: 1 opened, 0 failed, 1 closed, 120 frames
  //   connection 1 (127.0.0.1:4000): 120 frames, 600 blobs; closed 4.012 s after it opened,
  //     0.000 s after its last frame
  //   connection 1 ended while 127.0.0.1:4000 still accepts connections: ... zamu-tracker
  //     check 127.0.0.1:4000 ...
  //   idle notifications sent: 4012
  // `stillAccepts` is asked once per address whose connection closed (CMD 2).
  std::string Summary(const std::function<std::string(int32_t cid)>& addressOf, uint64_t idleSent,
                      TimePoint now,
                      const std::function<bool(const std::string& address)>& stillAccepts) const;

 private:
  struct PerConnection {
    uint64_t frames = 0;
    uint64_t blobs = 0;
    std::optional<TimePoint> opened, lastFrame, closed;
  };

  uint64_t events_ = 0;
  uint64_t ofKind_[4] = {0, 0, 0, 0};
  uint64_t otherKinds_ = 0;
  std::map<int32_t, PerConnection> connections_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_
