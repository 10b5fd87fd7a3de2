// The fan-out from event delivery to the page's viewers. Delivery publishes every event and
// never waits for a viewer: each viewer has a bounded queue of messages for its event stream,
// written out by the viewer's own server thread. A viewer that falls behind loses frames
// (counted, and shown to it); one that lets connection events pile up too is cut off, and its
// page connects again and starts from the current state.
//
// The messages are Server-Sent Events:
//   event: state      the panel (ViewState's JSON plus "dropped", this viewer's lost frames);
//                     first on every stream, then on every Tick
//   event: delivered  one delivered event, with "id:" its number in delivery order:
//                     {"seq":7,"t":1.25,"address":"127.0.0.1:4000","event":{"CMD":3,...}}
// A new viewer gets the state, then the latest connection events again, then what comes.
#ifndef ZAMU_TOOLS_BLOB_VIEW_VIEW_FEED_H_
#define ZAMU_TOOLS_BLOB_VIEW_VIEW_FEED_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/blob_view/view_event.h"
#include "tools/blob_view/view_state.h"

namespace zamu {
namespace blob_view {

struct FeedLimits {
  size_t framesQueued = 16;     // frames a viewer may have waiting; more are dropped
  size_t messagesQueued = 256;  // messages of any kind; more cut the viewer off
  size_t viewers = 16;          // streams open at once
  size_t replayed = 32;         // latest connection events a new viewer gets again
};

class Viewer {
 public:
  explicit Viewer(const FeedLimits& limits) : limits_(limits) {}

  // Waits until messages are queued, the viewer is closed, or `deadline`. Appends the queued
  // messages, in order, to *text (nothing on a time-out). False once the viewer is closed.
  bool Take(std::chrono::steady_clock::time_point deadline, std::string* text);

  uint64_t dropped() const;
  bool closed() const;

 private:
  friend class ViewFeed;
  using Message = std::shared_ptr<const std::string>;

  void Push(const Message& message, bool frame);
  void Close();

  const FeedLimits& limits_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<Message, bool>> queue_;  // message, is a frame
  size_t framesQueued_ = 0;
  uint64_t dropped_ = 0;
  bool closed_ = false;
};

class ViewFeed {
 public:
  explicit ViewFeed(FeedLimits limits = FeedLimits());
  ~ViewFeed();  // closes every viewer
  ViewFeed(const ViewFeed&) = delete;
  ViewFeed& operator=(const ViewFeed&) = delete;

  // Delivery's side: every delivered event, in order. Only the counts are kept for an event
  // whose json is empty: a frame needs none while nobody watches (see HasViewers), but the
  // latest connection events are sent again to viewers that come later.
  void Publish(const ViewEvent& event);
  bool HasViewers() const { return viewerCount_.load(std::memory_order_relaxed) != 0; }

  // Sends the current state to every viewer; the server calls it a few times a second.
  void Tick();

  // A new viewer with its first messages queued; null when the feed is closed or full.
  std::shared_ptr<Viewer> Subscribe();
  void Unsubscribe(const std::shared_ptr<Viewer>& viewer);

  // Closes every viewer (their Take answers false) and refuses new ones.
  void Close();

  size_t viewers() const;
  uint64_t dropped() const;  // frames dropped so far, over all viewers, those gone included

 private:
  using Message = Viewer::Message;
  Message StateMessage(const std::string& state, const Viewer& viewer) const;
  using ViewerList = std::vector<std::shared_ptr<Viewer>>;
  ViewerList::iterator Forget(ViewerList::iterator viewer);

  const FeedLimits limits_;
  mutable std::mutex mutex_;
  ViewState state_;
  uint64_t sequence_ = 0;
  std::deque<Message> replay_;  // the latest connection events, as sent
  ViewerList viewers_;
  std::atomic<size_t> viewerCount_{0};
  uint64_t droppedByGone_ = 0;
  bool closed_ = false;
};

}  // namespace blob_view
}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_VIEW_VIEW_FEED_H_
