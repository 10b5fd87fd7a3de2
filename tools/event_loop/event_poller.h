// The wait under EventLoop, each platform's own: epoll on Linux (event_poller_posix.cc),
// Winsock's select on Windows (event_poller_win32.cc); the build picks one. Private to the
// loop's room.
#ifndef ZAMU_TOOLS_EVENT_LOOP_EVENT_POLLER_H_
#define ZAMU_TOOLS_EVENT_LOOP_EVENT_POLLER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

// One ready socket: the key it was watched with and its Readiness flags.
struct ReadySocket {
  uint64_t key;
  uint32_t readiness;
};

class EventPoller {
 public:
  virtual ~EventPoller() = default;

  // Watches `socket` for `readiness` (none: watched for nothing until changed), told by `key`.
  virtual bool Watch(SocketHandle socket, uint64_t key, uint32_t readiness) = 0;
  virtual void Change(SocketHandle socket, uint64_t key, uint32_t readiness) = 0;
  virtual void Forget(SocketHandle socket) = 0;
  // Waits up to timeoutMs (-1: no limit) and fills `ready` with up to `capacity` sockets;
  // answers how many.
  virtual int Wait(int timeoutMs, ReadySocket* ready, int capacity) = 0;
};

// Invalid, with *error, when the system gives none.
std::unique_ptr<EventPoller> OpenEventPoller(std::string* error);

}  // namespace zamu

#endif  // ZAMU_TOOLS_EVENT_LOOP_EVENT_POLLER_H_
