// A small epoll loop for the bridge's one thread: every socket has a handler that is called
// when the socket is ready. Handlers may be removed while a batch of readiness is dispatched.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tools/common/unique_fd.h"

namespace zamu {

class ReadyHandler {
 public:
  virtual ~ReadyHandler() = default;
  // `events` are epoll's (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR).
  virtual void OnReady(uint32_t events) = 0;
};

class EventLoop {
 public:
  bool Init(std::string* error);

  // The handler is not owned and must stay until Remove.
  bool Add(int fd, uint32_t events, ReadyHandler* handler);
  void Modify(int fd, uint32_t events);
  void Remove(int fd);

  // Waits up to timeoutMs (-1: no limit) and calls the handlers of the ready sockets.
  void RunOnce(int timeoutMs);

 private:
  struct Entry {
    uint64_t key;
    ReadyHandler* handler;
  };
  UniqueFd epoll_;
  uint64_t nextKey_ = 1;
  std::unordered_map<int, Entry> byFd_;
  std::unordered_map<uint64_t, int> fdByKey_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_EVENT_LOOP_H_
