// Listeners on Windows: exclusive binding, sockets not inherited, accept made non-blocking.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include "tools/common/host_port.h"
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

Socket BindSocket(SocketType type, const std::string& address, uint16_t* port, SocketMode mode,
                  std::string* error, const BindReport& report) {
  const bool stream = type == SocketType::kStream;
  const char* label = report.label != nullptr ? report.label : stream ? "tcp" : "udp";
  const std::string where = std::string(label) + " " + address + ":" + std::to_string(*port) + ": ";
  if (report.portInUse != nullptr) *report.portInUse = false;
  if (!StartSockets(error)) return Socket();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(*port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *error = where + "not an IPv4 address";
    return Socket();
  }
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
    const int failure = ::WSAGetLastError();
    const bool inUse = ClassifySocketError(failure) == SocketError::kAddressInUse;
    *error = where + SocketErrorText(failure);
    if (report.portInUse != nullptr) *report.portInUse = inUse;
    if (inUse && report.freePort != nullptr) *error += PortInUseHint(report.freePort);
    return Socket();
  }
  if (!stream) {
    // Room for bursts while the thread is busy with a frame: a tracker does not resend.
    int size = 4 << 20;
    ::setsockopt(Native(socket.get()), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
                 sizeof size);
  }
  *port = ntohs(addr.sin_port);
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
  peer->address = ntohl(addr.sin_addr.s_addr);
  peer->port = ntohs(addr.sin_port);
  return socket;
}

}  // namespace zamu
