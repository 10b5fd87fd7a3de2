// Run mode's record of its connections, kept from what a script can see: the addresses it
// opened, in order, and the events delivered. Every Open queues exactly one first event for
// its address (CMD 0 with the next connection id, or CMD 1), in the order of the Open calls, so
// each delivered CMD 0 or CMD 1 belongs to the oldest Open not yet answered. With reconnect on,
// an address whose connection ended (CMD 2) or whose attempt failed (CMD 1) is due again after
// a pause: 0.5 s, doubling up to 8 s, back to 0.5 s once a frame has arrived on it.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONNECTION_BOOK_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONNECTION_BOOK_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace zamu {

class ConnectionBook {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  static constexpr std::chrono::milliseconds kFirstPause{500};
  static constexpr std::chrono::milliseconds kLongestPause{8000};

  explicit ConnectionBook(bool reconnect) : reconnect_(reconnect) {}

  // An Open of `address` was called (whatever it answered).
  void Opened(const std::string& address);
  // A delivered event, in delivery order, at time `now`.
  void Delivered(int32_t cmd, int32_t cid, TimePoint now);

  // The address the next CMD 0 or CMD 1 delivered answers; empty when none is awaited.
  std::string NextToAnswer() const { return unanswered_.empty() ? "" : unanswered_.front(); }
  // The address connection `cid` was opened to; empty when unknown.
  std::string AddressOf(int32_t cid) const;
  // The address an event about to be delivered concerns: for CMD 0 and CMD 1 the oldest Open
  // not yet answered, otherwise the connection's. Empty when unknown.
  std::string AddressFor(int32_t cmd, int32_t cid) const;
  // Addresses whose pause is over, oldest first; they leave the schedule.
  std::vector<std::string> TakeDue(TimePoint now);
  // True while an event can still come: an Open not answered yet, a connection not ended, or
  // a reconnect scheduled.
  bool Active() const;

 private:
  void Schedule(const std::string& address, TimePoint now);

  struct Due {
    TimePoint at;
    std::string address;
  };

  const bool reconnect_;
  std::deque<std::string> unanswered_;       // Opens whose first event is still to come
  std::map<int32_t, std::string> open_;      // CID to address, until its CMD 2
  std::map<int32_t, std::string> everOpen_;  // CID to address, kept for the summary
  std::map<std::string, Duration> pause_;    // the next pause of each address
  std::vector<Due> due_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONNECTION_BOOK_H_
