/*
 * Pairs delivered events with the addresses they concern and keeps the schedule of reconnects. An
 * address waits in unanswered_ until its first event, then moves to open_ or, after a failure, to
 * due_; TakeDue hands it back for another Open. AddressFor has to be asked before Delivered gets
 * the same event, since Delivered removes the Open it answers.
 */
#include "tools/zamu-host/connection_book.h"

#include <algorithm>

#include "tracker/tracker_event.h"

namespace zamu {

void ConnectionBook::Opened(const std::string& address) { unanswered_.push_back(address); }

void ConnectionBook::Delivered(int32_t cmd, int32_t cid, TimePoint now) {
  switch (cmd) {
    case kCmdOpened:
    case kCmdConnectFailed: {
      if (unanswered_.empty()) return;  // not from an Open of ours
      std::string address = unanswered_.front();
      unanswered_.pop_front();
      if (cmd == kCmdOpened) {
        open_[cid] = address;
        everOpen_[cid] = address;
      } else {
        Schedule(address, now);
      }
      return;
    }
    case kCmdClosed: {
      auto connection = open_.find(cid);
      if (connection == open_.end()) return;
      // A copy, because the erase destroys the string in the map.
      std::string address = connection->second;
      open_.erase(connection);
      Schedule(address, now);
      return;
    }
    case kCmdFrame: {
      auto connection = open_.find(cid);
      // With the entry gone, the next Schedule starts from kFirstPause again.
      if (connection != open_.end()) pause_.erase(connection->second);
      return;
    }
    default:
      return;
  }
}

void ConnectionBook::Schedule(const std::string& address, TimePoint now) {
  if (!reconnect_) return;
  // A known address keeps its grown pause. Without a frame in between, the waits are 500, 1000,
  // 2000, 4000, then 8000 ms each time.
  auto [entry, fresh] = pause_.try_emplace(address, kFirstPause);
  (void)fresh;
  due_.push_back(Due{now + entry->second, address});
  entry->second = std::min<Duration>(entry->second * 2, kLongestPause);
}

std::string ConnectionBook::AddressOf(int32_t cid) const {
  auto connection = everOpen_.find(cid);
  return connection == everOpen_.end() ? std::string() : connection->second;
}

std::string ConnectionBook::AddressFor(int32_t cmd, int32_t cid) const {
  return cmd == kCmdOpened || cmd == kCmdConnectFailed ? NextToAnswer() : AddressOf(cid);
}

std::vector<std::string> ConnectionBook::TakeDue(TimePoint now) {
  // Stable, so addresses due at the same moment keep the order they were scheduled in.
  std::stable_sort(due_.begin(), due_.end(),
                   [](const Due& a, const Due& b) { return a.at < b.at; });
  std::vector<std::string> addresses;
  auto firstLater = due_.begin();
  while (firstLater != due_.end() && firstLater->at <= now) {
    addresses.push_back(firstLater->address);
    ++firstLater;
  }
  due_.erase(due_.begin(), firstLater);
  return addresses;
}

bool ConnectionBook::Active() const {
  return !unanswered_.empty() || !open_.empty() || !due_.empty();
}

}  // namespace zamu
