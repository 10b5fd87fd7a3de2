// The page server's own socket calls on POSIX systems.
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
void SetSendTimeout(SocketHandle sock, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void SetSendBuffer(SocketHandle sock, int bytes) {
  ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void ListenAlone(SocketHandle sock) {
  // SO_REUSEADDR only passes over connections of an earlier server; SO_REUSEPORT, which the
  // library would set, would let a second server share the port.
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void Shut(SocketHandle sock) { ::shutdown(sock, SHUT_RDWR); }

void ClearSocketError() { errno = 0; }

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
