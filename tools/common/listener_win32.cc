// Listeners on Windows: exclusive binding, sockets not inherited, accept made non-blocking.
#include "tools/common/socket_system.h"
// winsock2.h before windows.h
#include <windows.h>

#include "tools/common/bound_socket.h"
#include "tools/common/listener.h"

namespace zamu {
namespace {

SOCKET Native(SocketHandle handle) { return static_cast<SOCKET>(handle); }

Socket Own(SOCKET socket) {
  if (socket == INVALID_SOCKET) return Socket();
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return Socket(static_cast<SocketHandle>(socket));
}

}  // namespace

Socket OpenBoundSocket(SocketType type, SocketMode mode, Ipv4Endpoint* at, int* failure) {
  const bool stream = type == SocketType::kStream;
  sockaddr_in addr = ToSockaddr(*at);
  Socket socket =
      Own(::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP));
  BOOL on = TRUE;
  int length = sizeof addr;
  if (!socket.valid() ||
      ::setsockopt(Native(socket.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
      ::bind(Native(socket.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (stream && ::listen(Native(socket.get()), SOMAXCONN) != 0) ||
      ::getsockname(Native(socket.get()), reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
      (mode == SocketMode::kNonBlocking && !SetNonBlocking(socket.get()))) {
    *failure = ::WSAGetLastError();
    return Socket();
  }
  if (!stream) {
    // Room for bursts while the thread is busy with a frame: a tracker does not resend.
    int size = 4 << 20;
    ::setsockopt(Native(socket.get()), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                 sizeof size);
  }
  *at = FromSockaddr(addr);
  return socket;
}

Socket AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer, int* error) {
  sockaddr_in addr{};
  int length = sizeof addr;
  Socket socket = Own(::accept(Native(listener), reinterpret_cast<sockaddr*>(&addr), &length));
  *error = socket.valid() ? 0 : ::WSAGetLastError();
  // An accepted socket takes its listener's mode; the callers want it non-blocking.
  if (socket.valid() && !SetNonBlocking(socket.get())) {
    *error = ::WSAGetLastError();
    return Socket();
  }
  *peer = FromSockaddr(addr);
  return socket;
}

}  // namespace zamu
