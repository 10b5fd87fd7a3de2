// Counts of what run mode delivered, for the summary it prints at the end: events of each kind,
// and frames and blobs per connection.
#ifndef ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_
#define ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zamu {

class EventTally {
 public:
  // One delivered event; `blobs` is the length of its VEV list (CMD 3).
  void Count(int32_t cmd, int32_t cid, uint64_t blobs);

  uint64_t events() const { return events_; }
  uint64_t OfKind(int32_t cmd) const;

  // Lines of the summary, each ending in '\n':
  //   events: 1 opened, 0 failed, 1 closed, 120 frames
  //   connection 1 (127.0.0.1:4000): 120 frames, 600 blobs
  //   idle notifications sent: 4012
  std::string Summary(const std::function<std::string(int32_t cid)>& addressOf,
                      uint64_t idleSent) const;

 private:
  struct PerConnection {
    uint64_t frames = 0;
    uint64_t blobs = 0;
  };

  uint64_t events_ = 0;
  uint64_t ofKind_[4] = {0, 0, 0, 0};
  uint64_t otherKinds_ = 0;
  std::map<int32_t, PerConnection> connections_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_EVENT_TALLY_H_
