// A small epoll loop for the bridge's one thread: every socket has a handler that is called
// when the socket is ready. Handlers may be removed while a batch of readiness is dispatched.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/common/unique_fd.h"

namespace zamu {

class ReadyHandler {
 public:
  virtual ~ReadyHandler() = default;
  // `events` are epoll's (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR). The loop is level-triggered:
  // a handler that leaves work for later is called again on the next turn.
  virtual void OnReady(uint32_t events) = 0;
};

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  bool Init(std::string* error);

  // The handler is not owned and must stay until Remove.
  bool Add(int fd, uint32_t events, ReadyHandler* handler);
  void Modify(int fd, uint32_t events);
  void Remove(int fd);
  // Reports nothing of the socket for a while, then its events again: for a listener whose
  // connections cannot be taken now (no descriptor left), which would otherwise stay ready.
  void Pause(int fd, Clock::duration pause);

  // Waits up to timeoutMs (-1: no limit), or until a paused socket is due, and calls the
  // handlers of the ready sockets.
  void RunOnce(int timeoutMs);

 private:
  struct Entry {
    uint64_t key;
    ReadyHandler* handler;
    uint32_t events;
    bool paused = false;
    Clock::time_point resume;
  };
  void Arm(int fd, const Entry& entry, uint32_t events);
  int ResumeDue(int timeoutMs);

  UniqueFd epoll_;
  uint64_t nextKey_ = 1;
  std::unordered_map<int, Entry> byFd_;
  std::unordered_map<uint64_t, int> fdByKey_;
  size_t paused_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_
