#include "tools/common/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "tools/common/host_port.h"

namespace zamu {

UniqueFd BindSocket(int type, const std::string& address, uint16_t* port, SocketMode mode,
                    std::string* error, const BindReport& report) {
  const char* label = report.label != nullptr ? report.label : type == SOCK_DGRAM ? "udp" : "tcp";
  const std::string where = std::string(label) + " " + address + ":" + std::to_string(*port) + ": ";
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(*port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *error = where + "not an IPv4 address";
    return UniqueFd();
  }
  const int flags = SOCK_CLOEXEC | (mode == SocketMode::kNonBlocking ? SOCK_NONBLOCK : 0);
  UniqueFd fd(::socket(AF_INET, type | flags, 0));
  if (!fd.valid()) {
    *error = where + std::strerror(errno);
    return UniqueFd();
  }
  int on = 1;
  if (type == SOCK_STREAM) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t len = sizeof addr;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (type == SOCK_STREAM && ::listen(fd.get(), SOMAXCONN) != 0) ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    const int failure = errno;
    *error = where + std::strerror(failure);
    if (report.portInUse != nullptr) *report.portInUse = failure == EADDRINUSE;
    if (failure == EADDRINUSE && report.freePort != nullptr)
      *error += PortInUseHint(report.freePort);
    return UniqueFd();
  }
  if (type == SOCK_DGRAM) {
    // Room for bursts while the thread is busy with a frame: a tracker does not resend.
    int size = 4 << 20;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace zamu
