// The loop's wait on Linux: one epoll set, level-triggered.
#include <sys/epoll.h>

#include <cerrno>
#include <cstring>

#include "tools/common/socket.h"
#include "tools/event_loop/event_loop.h"
#include "tools/event_loop/event_poller.h"

namespace zamu {
namespace {

uint32_t ToEpoll(uint32_t readiness) {
  // Hang-up and error need no bit here, as epoll reports them unasked. Without EPOLLET the set
  // stays level-triggered.
  return ((readiness & Readiness::kReadable) != 0 ? EPOLLIN : 0u) |
         ((readiness & Readiness::kWritable) != 0 ? EPOLLOUT : 0u);
}

uint32_t FromEpoll(uint32_t events) {
  // Several flags can come at once: EPOLLIN with EPOLLHUP gives 1 | 4 = 5.
  return ((events & EPOLLIN) != 0 ? Readiness::kReadable : 0u) |
         ((events & EPOLLOUT) != 0 ? Readiness::kWritable : 0u) |
         ((events & EPOLLHUP) != 0 ? Readiness::kHangUp : 0u) |
         ((events & EPOLLERR) != 0 ? Readiness::kError : 0u);
}

class EpollPoller : public EventPoller {
 public:
  explicit EpollPoller(Socket epoll) : epoll_(std::move(epoll)) {}

  bool Watch(SocketHandle socket, uint64_t key, uint32_t readiness) override {
    // Fails for a socket already in the set; changing that one takes Change.
    return Control(EPOLL_CTL_ADD, socket, key, readiness);
  }
  void Change(SocketHandle socket, uint64_t key, uint32_t readiness) override {
    // EPOLL_CTL_MOD replaces the stored mask and data together, so the key must be passed again.
    Control(EPOLL_CTL_MOD, socket, key, readiness);
  }
  void Forget(SocketHandle socket) override {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, socket, nullptr);
  }

  int Wait(int timeoutMs, ReadySocket* ready, int capacity) override {
    epoll_event events[64];
    // Never more than `events` holds: a capacity of 100 is cut to 64, and sockets left over are
    // still ready at the next wait.
    const int room = capacity < 64 ? capacity : 64;
    int n = ::epoll_wait(epoll_.get(), events, room, timeoutMs);
    for (int i = 0; i < n; ++i) ready[i] = {events[i].data.u64, FromEpoll(events[i].events)};
    // A failed wait, such as one a signal interrupts, counts as nothing ready; with n at -1 the
    // loop above copies nothing.
    return n < 0 ? 0 : n;
  }

 private:
  bool Control(int op, SocketHandle socket, uint64_t key, uint32_t readiness) {
    epoll_event event{};
    event.events = ToEpoll(readiness);
    // epoll hands this value back untouched, which is how Wait names the socket.
    event.data.u64 = key;
    return ::epoll_ctl(epoll_.get(), op, socket, &event) == 0;
  }

  Socket epoll_;
};

}  // namespace

std::unique_ptr<EventPoller> OpenEventPoller(std::string* error) {
  Socket epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll.valid()) {
    *error = std::string("epoll: ") + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<EpollPoller>(std::move(epoll));
}

}  // namespace zamu
