/*
 * Delivered events become texts under the feed's mutex and go to the viewers as shared pointers,
 * so one text serves all queues. Each Take empties its viewer's queue under that viewer's own
 * mutex. Locks are taken feed first, viewer second, and Viewer's methods do not call the feed, so
 * the order cannot turn round.
 */
#include "tools/blob_view/view_feed.h"

#include <algorithm>
#include <cstdio>

#include "tracker/tracker_event.h"

namespace zamu {
namespace blob_view {

bool Viewer::Take(std::chrono::steady_clock::time_point deadline, std::string* text) {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait_until(lock, deadline, [this] { return closed_ || !queue_.empty(); });
  if (closed_) return false;
  for (const auto& [message, frame] : queue_) *text += *message;
  queue_.clear();
  framesQueued_ = 0;
  return true;
}

uint64_t Viewer::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

bool Viewer::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void Viewer::Push(const Message& message, bool frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // Tested before the total, so with the default limits frames alone cannot close a viewer: with
    // 16 waiting, the 17th only raises dropped_.
    if (frame && framesQueued_ >= limits_.framesQueued) {
      ++dropped_;
      return;
    }
    if (queue_.size() >= limits_.messagesQueued) {
      closed_ = true;  // connection events pile up too: the page starts over
      queue_.clear();
    } else {
      queue_.emplace_back(message, frame);
      if (frame) ++framesQueued_;
    }
  }
  // Notified after the lock is released, so that the woken Take does not block on it at once.
  ready_.notify_one();
}

void Viewer::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    queue_.clear();
  }
  ready_.notify_one();
}

ViewFeed::ViewFeed(FeedLimits limits) : limits_(limits), state_(ViewState::Clock::now()) {}

ViewFeed::~ViewFeed() { Close(); }

void ViewFeed::Publish(const ViewEvent& event) {
  auto now = ViewState::Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  state_.Apply(event, now);
  // The number is spent even when nothing is sent, so a viewer sees a gap for events it did not
  // get.
  uint64_t seq = ++sequence_;
  if (event.json.empty()) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", state_.SecondsAt(now));
  std::string number = std::to_string(seq);
  auto message = std::make_shared<const std::string>(
      "event: delivered\nid: " + number + "\ndata: {\"seq\":" + number + ",\"t\":" + seconds +
      ",\"address\":" + event.addressJson + ",\"event\":" + event.json + "}\n\n");
  bool frame = event.cmd == kCmdFrame;
  if (!frame) {
    replay_.push_back(message);
    if (replay_.size() > limits_.replayed) replay_.pop_front();
  }
  for (const auto& viewer : viewers_) viewer->Push(message, frame);
}

// With 3 frames dropped, {"a":1} becomes {"dropped":3,"a":1}. The state needs at least one field,
// or the comma would be left hanging.
ViewFeed::Message ViewFeed::StateMessage(const std::string& state, const Viewer& viewer) const {
  // state is "{...}": this viewer's count goes in front of its fields.
  return std::make_shared<const std::string>(
      "event: state\ndata: {\"dropped\":" + std::to_string(viewer.dropped()) + "," +
      state.substr(1) + "\n\n");
}

// The state is written once and only the dropped count differs per viewer. A viewer cut off by
// this very Push is removed on the next Tick.
void ViewFeed::Tick() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string state = state_.Json(ViewState::Clock::now());
  for (auto viewer = viewers_.begin(); viewer != viewers_.end();) {
    if ((*viewer)->closed()) {
      viewer = Forget(viewer);  // cut off: its stream ends and its thread unsubscribes too
      continue;
    }
    (*viewer)->Push(StateMessage(state, **viewer), false);
    ++viewer;
  }
}

// State, replay and joining the list happen under one lock, so no event can fall between the
// replayed ones and the live ones. Replayed messages keep their first ids.
std::shared_ptr<Viewer> ViewFeed::Subscribe() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || viewers_.size() >= limits_.viewers) return nullptr;
  auto viewer = std::make_shared<Viewer>(limits_);
  viewer->Push(StateMessage(state_.Json(ViewState::Clock::now()), *viewer), false);
  for (const Message& message : replay_) viewer->Push(message, false);
  viewers_.push_back(viewer);
  viewerCount_.store(viewers_.size(), std::memory_order_relaxed);
  return viewer;
}

// The caller holds mutex_. The viewer's drops move to droppedByGone_ so that the total does not
// fall, and viewerCount_ follows the list for HasViewers, which takes no lock.
ViewFeed::ViewerList::iterator ViewFeed::Forget(ViewerList::iterator viewer) {
  droppedByGone_ += (*viewer)->dropped();
  auto next = viewers_.erase(viewer);
  viewerCount_.store(viewers_.size(), std::memory_order_relaxed);
  return next;
}

void ViewFeed::Unsubscribe(const std::shared_ptr<Viewer>& viewer) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find(viewers_.begin(), viewers_.end(), viewer);
  // Tick may have removed the viewer already; the test keeps its drops from being counted twice.
  if (found != viewers_.end()) Forget(found);
}

void ViewFeed::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  // Viewers stay in the list, their drop counts still readable, until Unsubscribe or a Tick
  // removes them.
  for (const auto& viewer : viewers_) viewer->Close();
}

size_t ViewFeed::viewers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return viewers_.size();
}

uint64_t ViewFeed::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t total = droppedByGone_;
  for (const auto& viewer : viewers_) total += viewer->dropped();
  return total;
}

}  // namespace blob_view
}  // namespace zamu
