// The page server's socket calls that are the same on every platform: a socket's names and
// IPv6 addresses.
#include <cstdlib>

#include "tools/common/socket_system.h"
#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
namespace {

template <typename Query>
bool Name(Query query, SocketHandle sock, std::string* ip, int* port) {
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

bool LocalName(SocketHandle sock, std::string* ip, int* port) {
  return Name(::getsockname, sock, ip, port);
}

bool PeerName(SocketHandle sock, std::string* ip, int* port) {
  return Name(::getpeername, sock, ip, port);
}

std::optional<Address16> ParseIPv6(const std::string& text) {
  Address16 address{};
  if (::inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::nullopt;
  return address;
}

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
