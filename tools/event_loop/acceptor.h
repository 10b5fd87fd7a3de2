// Takes the connections of one of a tool's listeners: a few per readiness, so that a burst of
// them does not hold the loop; none past the listener's cap (those are closed at once); and
// none for a while when the process has no descriptor left, as the listener would stay ready
// and the loop spin. Each of the two refusals is told once and then counted.
#ifndef ZAMU_TOOLS_EVENT_LOOP_ACCEPTOR_H_
#define ZAMU_TOOLS_EVENT_LOOP_ACCEPTOR_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/common/socket.h"
#include "tools/event_loop/event_loop.h"

namespace zamu {

class Acceptor {
 public:
  using Warn = std::function<void(const std::string& text)>;
  // A connection taken; it is non-blocking.
  using Take = std::function<void(Socket socket, const Ipv4Endpoint& peer)>;

  // `what` names the connections in warnings ("frame clients of 127.0.0.1:7000").
  Acceptor(EventLoop* loop, std::string what, size_t cap, Warn warn);

  // For a ready listener: takes connections while `open()` is below the cap.
  void TakeSome(SocketHandle listener, const std::function<size_t()>& open, const Take& take);

  uint64_t refused() const { return refused_; }  // past the cap
  uint64_t pauses() const { return pauses_; }    // for want of descriptors

 private:
  EventLoop* const loop_;
  const std::string what_;
  const size_t cap_;
  const Warn warn_;
  uint64_t refused_ = 0, pauses_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_EVENT_LOOP_ACCEPTOR_H_
