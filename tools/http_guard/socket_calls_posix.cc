// The page server's own socket calls on POSIX systems.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
namespace {

bool Name(int (*query)(int, sockaddr*, socklen_t*), SocketHandle sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (query(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  *ip = host;
  *port = std::atoi(service);
  return true;
}

}  // namespace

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

bool LocalName(SocketHandle sock, std::string* ip, int* port) {
  return Name(&::getsockname, sock, ip, port);
}

bool PeerName(SocketHandle sock, std::string* ip, int* port) {
  return Name(&::getpeername, sock, ip, port);
}

std::optional<Address16> ParseIPv6(const std::string& text) {
  Address16 address{};
  if (::inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::nullopt;
  return address;
}

void ClearSocketError() { errno = 0; }

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
