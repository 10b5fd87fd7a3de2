// The stream server's sockets on Windows: Winsock's select, a loopback datagram socket as the
// stop bell (select waits on sockets only), and exclusive binding, since Windows' SO_REUSEADDR
// would let another program take over a port in use.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include <string>

#include "tools/synthetic_tracker/stream_socket.h"

namespace zamu {
namespace {

SOCKET Handle(intptr_t socket) { return static_cast<SOCKET>(socket); }

// Winsock is started once for the process, before its first socket, and stays started.
bool StartWinsock(std::string* error) {
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) *error = "Winsock did not start (error " + std::to_string(started) + ")";
  return started == 0;
}

std::string ErrorText(int code) {
  char text[256] = "";
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  if (n == 0) return "error " + std::to_string(code);
  return std::string(text, n);
}

// A socket of the process alone: not inherited by programs it starts.
StreamSocket Own(SOCKET socket) {
  if (socket == INVALID_SOCKET) return StreamSocket();
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return StreamSocket(static_cast<intptr_t>(socket));
}

// Waits until one of `read` (and `write`, if valid) is ready or the time-out ends (none: for
// ever). False on a select failure.
bool Select(fd_set* read, fd_set* write, const std::chrono::nanoseconds* timeout) {
  timeval limit{};
  if (timeout != nullptr) {
    const auto us = (timeout->count() + 999) / 1000;  // never a busy zero wait
    limit.tv_sec = static_cast<long>(us / 1000000);
    limit.tv_usec = static_cast<long>(us % 1000000);
  }
  return ::select(0, read, write, nullptr, timeout != nullptr ? &limit : nullptr) != SOCKET_ERROR;
}

}  // namespace

void StreamSocket::Reset() {
  if (handle_ != -1) ::closesocket(Handle(handle_));
  handle_ = -1;
}

bool StopBell::Open(std::string* error) {
  if (!StartWinsock(error)) return false;
  StreamSocket socket = Own(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (!socket.valid() ||
      ::bind(Handle(socket.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(Handle(socket.get()), reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
      ::connect(Handle(socket.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "stop signal: " + ErrorText(::WSAGetLastError());
    return false;
  }
  // One socket, connected to itself: the datagram Raise sends is never read, so it stays
  // readable for every waiter.
  heard_ = std::move(socket);
  return true;
}

void StopBell::Raise() {
  char byte = 0;
  ::send(Handle(heard_.get()), &byte, 1, 0);
}

StreamSocket ListenOn(const std::string& address, uint16_t* port, std::string* error,
                      bool* portInUse) {
  const std::string where = "bind " + address + ":" + std::to_string(*port) + ": ";
  *portInUse = false;
  if (!StartWinsock(error)) return StreamSocket();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(*port);
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    *error = where + "not an IPv4 address";
    return StreamSocket();
  }
  StreamSocket socket = Own(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  BOOL on = TRUE;
  int length = sizeof addr;
  if (!socket.valid() ||
      ::setsockopt(Handle(socket.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
      ::bind(Handle(socket.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(Handle(socket.get()), SOMAXCONN) != 0 ||
      ::getsockname(Handle(socket.get()), reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    const int failure = ::WSAGetLastError();
    *portInUse = failure == WSAEADDRINUSE || failure == WSAEACCES;
    *error = where + ErrorText(failure);
    return StreamSocket();
  }
  *port = ntohs(addr.sin_port);
  return socket;
}

StreamSocket AcceptClient(const StreamSocket& listener, const StopBell& bell, std::string* peerText,
                          std::string* shortage, bool* stopped) {
  fd_set read;
  FD_ZERO(&read);
  FD_SET(Handle(bell.watched()), &read);
  FD_SET(Handle(listener.get()), &read);
  if (!Select(&read, nullptr, nullptr) || FD_ISSET(Handle(bell.watched()), &read)) {
    *stopped = true;
    return StreamSocket();
  }
  *stopped = false;
  sockaddr_in peer{};
  int peerLength = sizeof peer;
  StreamSocket socket =
      Own(::accept(Handle(listener.get()), reinterpret_cast<sockaddr*>(&peer), &peerLength));
  if (!socket.valid()) {
    const int failure = ::WSAGetLastError();
    if (failure == WSAEMFILE || failure == WSAENOBUFS) {
      // Out of sockets: back off a little instead of spinning on the listener.
      *shortage = ErrorText(failure);
      fd_set bellOnly;
      FD_ZERO(&bellOnly);
      FD_SET(Handle(bell.watched()), &bellOnly);
      const std::chrono::nanoseconds rest = std::chrono::milliseconds(100);
      Select(&bellOnly, nullptr, &rest);
    }
    return StreamSocket();
  }
  u_long nonBlocking = 1;
  ::ioctlsocket(Handle(socket.get()), FIONBIO, &nonBlocking);
  BOOL on = TRUE;
  ::setsockopt(Handle(socket.get()), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
  char host[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
  *peerText = std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
  return socket;
}

bool ClientLink::Send(const char* data, size_t size) {
  while (size > 0) {
    const int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
    const int n = ::send(Handle(socket_), data, chunk, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!Poll(true, nullptr)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void ClientLink::Finish() {
  ::shutdown(Handle(socket_), SD_SEND);
  DrainInput();
}

bool ClientLink::Poll(bool writable, const std::chrono::nanoseconds* timeout) {
  fd_set read, write;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_SET(Handle(bell_), &read);
  FD_SET(Handle(socket_), &read);
  if (writable) FD_SET(Handle(socket_), &write);
  if (!Select(&read, writable ? &write : nullptr, timeout)) return false;
  if (FD_ISSET(Handle(bell_), &read)) {
    stopping_ = true;
    return false;
  }
  if (FD_ISSET(Handle(socket_), &read)) return DrainInput();
  return true;
}

bool ClientLink::DrainInput() {
  char scratch[512];
  for (;;) {
    const int n = ::recv(Handle(socket_), scratch, sizeof scratch, 0);
    if (n > 0) continue;
    return n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK;
  }
}

}  // namespace zamu
