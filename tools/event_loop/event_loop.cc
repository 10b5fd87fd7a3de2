#include "tools/event_loop/event_loop.h"

#include <algorithm>

#include "tools/event_loop/event_poller.h"

namespace zamu {
namespace {

// Ready sockets taken from the poller in one wait.
constexpr int kReadyPerWait = 64;

}  // namespace

EventLoop::EventLoop() = default;
EventLoop::~EventLoop() = default;

bool EventLoop::Init(std::string* error) {
  poller_ = OpenEventPoller(error);
  return poller_ != nullptr;
}

bool EventLoop::Add(SocketHandle socket, uint32_t readiness, ReadyHandler* handler) {
  // A key rather than the handler's address goes to the system, so that readiness reported for
  // a socket removed earlier in the same batch finds nothing.
  uint64_t key = nextKey_++;
  if (!poller_->Watch(socket, key, readiness)) return false;
  bySocket_[socket] = {key, handler, readiness, false, {}};
  socketByKey_[key] = socket;
  return true;
}

void EventLoop::Modify(SocketHandle socket, uint32_t readiness) {
  auto it = bySocket_.find(socket);
  if (it == bySocket_.end()) return;
  it->second.readiness = readiness;
  if (!it->second.paused) poller_->Change(socket, it->second.key, readiness);
}

void EventLoop::Remove(SocketHandle socket) {
  auto it = bySocket_.find(socket);
  if (it == bySocket_.end()) return;
  poller_->Forget(socket);
  if (it->second.paused) --paused_;
  socketByKey_.erase(it->second.key);
  bySocket_.erase(it);
}

void EventLoop::Pause(SocketHandle socket, Clock::duration pause) {
  auto it = bySocket_.find(socket);
  if (it == bySocket_.end()) return;
  if (!it->second.paused) ++paused_;
  it->second.paused = true;
  it->second.resume = Clock::now() + pause;
  poller_->Change(socket, it->second.key, 0);
}

// Watches the paused sockets that are due again; answers the wait, shortened to the next resume.
int EventLoop::ResumeDue(int timeoutMs) {
  if (paused_ == 0) return timeoutMs;
  const auto now = Clock::now();
  for (auto& [socket, entry] : bySocket_) {
    if (!entry.paused) continue;
    if (entry.resume <= now) {
      entry.paused = false;
      --paused_;
      poller_->Change(socket, entry.key, entry.readiness);
      continue;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(entry.resume - now).count();
    timeoutMs = timeoutMs < 0 ? static_cast<int>(left)
                              : static_cast<int>(std::min<long long>(timeoutMs, left));
  }
  return timeoutMs;
}

void EventLoop::RunOnce(int timeoutMs) {
  timeoutMs = ResumeDue(timeoutMs);
  ReadySocket ready[kReadyPerWait];
  int n = poller_->Wait(timeoutMs, ready, kReadyPerWait);
  for (int i = 0; i < n; ++i) {
    auto key = socketByKey_.find(ready[i].key);
    if (key == socketByKey_.end()) continue;
    bySocket_[key->second].handler->OnReady(ready[i].readiness);
  }
}

}  // namespace zamu
