/*
 * Wraps one epoll instance and calls handlers on the thread that runs RunOnce. Add gives each
 * registration a fresh key, which leads from a kernel event through fdByKey_ and byFd_ to its
 * handler. Init must come before Add. A paused descriptor stays registered with an empty event
 * mask until RunOnce finds its rest over.
 */
#include "tools/tuio_bridge/event_loop.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zamu {

bool EventLoop::Init(std::string* error) {
  epoll_.Reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll_.valid()) *error = std::string("epoll: ") + std::strerror(errno);
  return epoll_.valid();
}

bool EventLoop::Add(int fd, uint32_t events, ReadyHandler* handler) {
  // A key rather than the handler's address goes to the kernel, so that readiness reported for
  // a socket removed earlier in the same batch finds nothing.
  uint64_t key = nextKey_++;
  epoll_event event{};
  event.events = events;
  event.data.u64 = key;
  if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) return false;
  byFd_[fd] = {key, handler, events, false, {}};
  fdByKey_[key] = fd;
  return true;
}

void EventLoop::Arm(int fd, const Entry& entry, uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = entry.key;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::Modify(int fd, uint32_t events) {
  auto it = byFd_.find(fd);
  if (it == byFd_.end()) return;
  // Stored even during a pause, so that the resume arms the latest mask and the change does not
  // end the pause early.
  it->second.events = events;
  if (!it->second.paused) Arm(fd, it->second, events);
}

void EventLoop::Remove(int fd) {
  auto it = byFd_.find(fd);
  if (it == byFd_.end()) return;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
  if (it->second.paused) --paused_;
  fdByKey_.erase(it->second.key);
  byFd_.erase(it);
}

void EventLoop::Pause(int fd, Clock::duration pause) {
  auto it = byFd_.find(fd);
  if (it == byFd_.end()) return;
  // Counts descriptors, not calls: a second Pause only moves the resume time, otherwise paused_
  // would not return to zero.
  if (!it->second.paused) ++paused_;
  it->second.paused = true;
  it->second.resume = Clock::now() + pause;
  Arm(fd, it->second, 0);
}

// Re-arms the paused sockets that are due; answers the wait, shortened to the next resume.
int EventLoop::ResumeDue(int timeoutMs) {
  if (paused_ == 0) return timeoutMs;
  const auto now = Clock::now();
  for (auto& [fd, entry] : byFd_) {
    if (!entry.paused) continue;
    if (entry.resume <= now) {
      entry.paused = false;
      --paused_;
      Arm(fd, entry, entry.events);
      continue;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(entry.resume - now).count();
    // A negative wait has no limit, so the first pause found replaces it; otherwise the shorter
    // one wins, such as 100 ms left against a timeout of 500.
    timeoutMs = timeoutMs < 0 ? static_cast<int>(left)
                              : static_cast<int>(std::min<long long>(timeoutMs, left));
  }
  return timeoutMs;
}

void EventLoop::RunOnce(int timeoutMs) {
  timeoutMs = ResumeDue(timeoutMs);
  epoll_event events[64];
  int n = ::epoll_wait(epoll_.get(), events, 64, timeoutMs);
  // An interrupted wait gives -1, so no handler runs and control returns to the caller.
  for (int i = 0; i < n; ++i) {
    auto key = fdByKey_.find(events[i].data.u64);
    if (key == fdByKey_.end()) continue;
    byFd_[key->second].handler->OnReady(events[i].events);
  }
}

}  // namespace zamu
