// Listeners on POSIX: SOCK_CLOEXEC, SO_REUSEADDR, accept4.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "tools/common/host_port.h"
#include "tools/common/listener.h"

namespace zamu {

Socket BindSocket(SocketType type, const std::string& address, uint16_t* port, SocketMode mode,
                  std::string* error, const BindReport& report) {
  const bool stream = type == SocketType::kStream;
  const char* label = report.label != nullptr ? report.label : stream ? "tcp" : "udp";
  const std::string where = std::string(label) + " " + address + ":" + std::to_string(*port) + ": ";
  if (report.portInUse != nullptr) *report.portInUse = false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(*port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *error = where + "not an IPv4 address";
    return Socket();
  }
  const int flags = SOCK_CLOEXEC | (mode == SocketMode::kNonBlocking ? SOCK_NONBLOCK : 0);
  Socket fd(::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | flags, 0));
  if (!fd.valid()) {
    *error = where + std::strerror(errno);
    return Socket();
  }
  int on = 1;
  if (stream) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t len = sizeof addr;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (stream && ::listen(fd.get(), SOMAXCONN) != 0) ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const int failure = errno;
    *error = where + std::strerror(failure);
    if (report.portInUse != nullptr) *report.portInUse = failure == EADDRINUSE;
    if (failure == EADDRINUSE && report.freePort != nullptr)
      *error += PortInUseHint(report.freePort);
    return Socket();
  }
  if (!stream) {
    // Room for bursts while the thread is busy with a frame: a tracker does not resend.
    int size = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

Socket AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer, int* error) {
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  Socket socket(::accept4(listener, reinterpret_cast<sockaddr*>(&addr), &length,
                          SOCK_NONBLOCK | SOCK_CLOEXEC));
  *error = socket.valid() ? 0 : errno;
  peer->address = ntohl(addr.sin_addr.s_addr);
  peer->port = ntohs(addr.sin_port);
  return socket;
}

}  // namespace zamu
