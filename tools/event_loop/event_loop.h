// A small readiness loop for a tool's one thread: every socket has a handler that is called
// when the socket is ready. Handlers may be removed while a batch of readiness is dispatched.
// The bookkeeping is portable; the wait is each platform's own (event_poller.h).
#ifndef ZAMU_TOOLS_EVENT_LOOP_EVENT_LOOP_H_
#define ZAMU_TOOLS_EVENT_LOOP_EVENT_LOOP_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "tools/common/socket.h"

namespace zamu {

// What a handler waits for and what it is told, the same on every platform. kHangUp and
// kError are only told: a socket is always watched for them.
struct Readiness {
  static constexpr uint32_t kReadable = 1u << 0;
  static constexpr uint32_t kWritable = 1u << 1;
  static constexpr uint32_t kHangUp = 1u << 2;
  static constexpr uint32_t kError = 1u << 3;
};

class ReadyHandler {
 public:
  virtual ~ReadyHandler() = default;
  // `readiness` is a set of Readiness flags. The loop is level-triggered: a handler that leaves
  // work for later is called again on the next turn.
  virtual void OnReady(uint32_t readiness) = 0;
};

class EventPoller;

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool Init(std::string* error);

  // The handler is not owned and must stay until Remove. `readiness`: kReadable, kWritable.
  bool Add(SocketHandle socket, uint32_t readiness, ReadyHandler* handler);
  void Modify(SocketHandle socket, uint32_t readiness);
  void Remove(SocketHandle socket);
  // Reports nothing of the socket for a while, then its readiness again: for a listener whose
  // connections cannot be taken now (no descriptor left), which would otherwise stay ready.
  void Pause(SocketHandle socket, Clock::duration pause);

  // Waits up to timeoutMs (-1: no limit), or until a paused socket is due, and calls the
  // handlers of the ready sockets.
  void RunOnce(int timeoutMs);

 private:
  struct Entry {
    uint64_t key;
    ReadyHandler* handler;
    uint32_t readiness;
    bool paused = false;
    Clock::time_point resume;
  };
  int ResumeDue(int timeoutMs);

  std::unique_ptr<EventPoller> poller_;
  uint64_t nextKey_ = 1;
  std::unordered_map<SocketHandle, Entry> bySocket_;
  std::unordered_map<uint64_t, SocketHandle> socketByKey_;
  size_t paused_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_EVENT_LOOP_EVENT_LOOP_H_
