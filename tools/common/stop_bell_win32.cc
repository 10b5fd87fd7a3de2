// The stop bell on Windows: one loopback datagram socket connected to itself. The datagram
// Raise sends is never read, so the socket stays readable for every waiter.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include "tools/common/stop_bell.h"

namespace zamu {

bool StopBell::Open(std::string* error) {
  if (!StartSockets(error)) return false;
  Socket socket(static_cast<SocketHandle>(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  const SOCKET native = static_cast<SOCKET>(socket.get());
  if (!socket.valid() || ::bind(native, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(native, reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
      ::connect(native, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "stop signal: " + SocketErrorText(::WSAGetLastError());
    return false;
  }
  ::SetHandleInformation(reinterpret_cast<HANDLE>(native), HANDLE_FLAG_INHERIT, 0);
  heard_ = std::move(socket);
  return true;
}

void StopBell::Raise() {
  char byte = 0;
  ::send(static_cast<SOCKET>(heard_.get()), &byte, 1, 0);
}

}  // namespace zamu
