// Listeners on POSIX: SOCK_CLOEXEC, SO_REUSEADDR, accept4.
#include <cerrno>

#include "tools/common/bound_socket.h"
#include "tools/common/listener.h"
#include "tools/common/socket_system.h"

namespace zamu {

Socket OpenBoundSocket(SocketType type, SocketMode mode, Ipv4Endpoint* at, int* failure) {
  const bool stream = type == SocketType::kStream;
  sockaddr_in addr = ToSockaddr(*at);
  // Passing the flags to socket() itself leaves no moment in which another thread's fork and exec
  // could inherit the descriptor.
  const int flags = SOCK_CLOEXEC | (mode == SocketMode::kNonBlocking ? SOCK_NONBLOCK : 0);
  Socket fd(::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | flags, 0));
  if (!fd.valid()) {
    *failure = errno;
    return Socket();
  }
  int on = 1;
  // Has to come before bind to have an effect. It lets a restarted server bind while old
  // connections on the port are still in TIME_WAIT.
  if (stream) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t len = sizeof addr;
  // The chain stops at the first call that fails, so errno belongs to that call, and it is saved
  // before returning closes fd. getsockname then overwrites addr, which is how port 0 turns into
  // the port the system chose.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (stream && ::listen(fd.get(), SOMAXCONN) != 0) ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    *failure = errno;
    return Socket();
  }
  if (!stream) {
    // Room for bursts while the thread is busy with a frame: a tracker does not resend.
    int size = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  *at = FromSockaddr(addr);
  return fd;
}

Socket AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer, int* error) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  Socket socket(::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &length,
                          SOCK_NONBLOCK | SOCK_CLOEXEC));
  *error = socket.valid() ? 0 : errno;
  *peer = FromSockaddr(addr);
  return socket;
}

}  // namespace zamu
