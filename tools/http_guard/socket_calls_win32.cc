// The page server's own socket calls on Windows: send time-outs in milliseconds, and exclusive
// binding (Windows' SO_REUSEADDR would let another program take over a port in use).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
namespace {

SOCKET Native(SocketHandle handle) { return static_cast<SOCKET>(handle); }

}  // namespace

void SetSendTimeout(SocketHandle sock, std::chrono::milliseconds timeout) {
  const DWORD ms = static_cast<DWORD>(std::max<int64_t>(timeout.count(), 1));
  ::setsockopt(Native(sock), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms),
               sizeof ms);
}

void SetSendBuffer(SocketHandle sock, int bytes) {
  ::setsockopt(Native(sock), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
               sizeof bytes);
}

void ListenAlone(SocketHandle sock) {
  // Windows binds again at once after a server ends without SO_REUSEADDR, which here would
  // allow a second server on the port.
  BOOL yes = TRUE;
  ::setsockopt(Native(sock), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void Shut(SocketHandle sock) { ::shutdown(Native(sock), SD_BOTH); }

void ClearSocketError() { ::WSASetLastError(0); }

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
