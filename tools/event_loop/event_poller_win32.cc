// The loop's wait on Windows: Winsock's select over every watched socket, level-triggered like
// epoll. Windows' fd_set is a list of sockets, not a bit set, so its size is the count of
// sockets it can hold; a failed non-blocking connect is told through the exception set, which
// is asked for while a socket waits to write.
#define FD_SETSIZE 1024
#include <winsock2.h>  // and windows.h, for Sleep

#include <vector>

#include "tools/event_loop/event_loop.h"
#include "tools/event_loop/event_poller.h"

namespace zamu {
namespace {

class SelectPoller : public EventPoller {
 public:
  bool Watch(SocketHandle socket, uint64_t key, uint32_t readiness) override {
    if (Find(socket) != watched_.end() || watched_.size() >= FD_SETSIZE) return false;
    watched_.push_back({static_cast<SOCKET>(socket), key, readiness});
    return true;
  }
  void Change(SocketHandle socket, uint64_t key, uint32_t readiness) override {
    auto it = Find(socket);
    if (it != watched_.end()) *it = {it->socket, key, readiness};
  }
  void Forget(SocketHandle socket) override {
    auto it = Find(socket);
    if (it != watched_.end()) watched_.erase(it);
  }

  int Wait(int timeoutMs, ReadySocket* ready, int capacity) override {
    // Built anew each turn: select leaves in the sets only what is ready.
    fd_set* reads = &sets_[0];
    fd_set* writes = &sets_[1];
    fd_set* failures = &sets_[2];
    FD_ZERO(reads);
    FD_ZERO(writes);
    FD_ZERO(failures);
    for (const Watched& w : watched_) {
      if ((w.readiness & Readiness::kReadable) != 0) FD_SET(w.socket, reads);
      if ((w.readiness & Readiness::kWritable) != 0) {
        FD_SET(w.socket, writes);
        FD_SET(w.socket, failures);
      }
    }
    if (reads->fd_count == 0 && writes->fd_count == 0) {
      // select refuses empty sets: then the wait is only a time-out.
      ::Sleep(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
      return 0;
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::select(0, reads, writes, failures, timeoutMs < 0 ? nullptr : &limit) <= 0) return 0;
    // The first socket looked at moves on each turn, so that none waits behind a full batch.
    int n = 0;
    const size_t count = watched_.size();
    for (size_t i = 0; i < count && n < capacity; ++i) {
      const Watched& w = watched_[(start_ + i) % count];
      uint32_t flags = (FD_ISSET(w.socket, reads) ? Readiness::kReadable : 0u) |
                       (FD_ISSET(w.socket, writes) ? Readiness::kWritable : 0u) |
                       (FD_ISSET(w.socket, failures) ? Readiness::kError : 0u);
      if (flags != 0) ready[n++] = {w.key, flags};
    }
    start_ = count == 0 ? 0 : (start_ + 1) % count;
    return n;
  }

 private:
  struct Watched {
    SOCKET socket;
    uint64_t key;
    uint32_t readiness;
  };
  std::vector<Watched>::iterator Find(SocketHandle socket) {
    for (auto it = watched_.begin(); it != watched_.end(); ++it) {
      if (it->socket == static_cast<SOCKET>(socket)) return it;
    }
    return watched_.end();
  }

  std::vector<Watched> watched_;
  size_t start_ = 0;
  fd_set sets_[3];  // read, write, exception: large with FD_SETSIZE, so kept, not on the stack
};

}  // namespace

std::unique_ptr<EventPoller> OpenEventPoller(std::string*) {
  return std::make_unique<SelectPoller>();
}

}  // namespace zamu
