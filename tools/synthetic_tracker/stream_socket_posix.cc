// A client link's wait on POSIX: ppoll, whose nanosecond time-out keeps --drip's byte pace.
#include <poll.h>

#include <cerrno>

#include "tools/synthetic_tracker/stream_socket.h"

namespace zamu {

bool ClientLink::Poll(bool writable, const std::chrono::nanoseconds* timeout) {
  const short events = static_cast<short>(POLLIN | (writable ? POLLOUT : 0));
  pollfd fds[2] = {{bell_, POLLIN, 0}, {socket_, events, 0}};
  timespec limit{};
  if (timeout != nullptr) {
    // Splits the time-out into whole seconds and the rest: 1,500,000,000 ns becomes 1 s and
    // 500,000,000 ns.
    limit.tv_sec = static_cast<time_t>(timeout->count() / 1000000000);
    limit.tv_nsec = static_cast<long>(timeout->count() % 1000000000);
  }
  int n = ::ppoll(fds, 2, timeout != nullptr ? &limit : nullptr, nullptr);
  // An interrupted wait counts as a plain wake-up, since callers loop and check their own
  // condition again.
  if (n < 0) return errno == EINTR;
  if (fds[0].revents != 0) {
    stopping_ = true;
    return false;
  }
  // POLLHUP and POLLERR are reported unasked; reading then tells whether the client is gone.
  if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return DrainInput();
  return true;
}

}  // namespace zamu
