// IPv4 endpoints as text, and host names looked up, the same on every platform.
#include <string>

#include "tools/common/socket.h"
#include "tools/common/socket_system.h"

namespace zamu {

std::string EndpointText(const Ipv4Endpoint& endpoint) {
  const sockaddr_in addr = ToSockaddr(endpoint);
  // The text that stands if inet_ntop cannot fill the buffer.
  char host[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &addr.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(endpoint.port);
}

bool ParseIpv4(const std::string& text, uint32_t* address) {
  in_addr addr{};
  // inet_pton wants all four decimal parts, so "127.1" is refused, as is a host name. *address is
  // left alone on failure.
  if (::inet_pton(AF_INET, text.c_str(), &addr) != 1) return false;
  *address = ntohl(addr.s_addr);
  return true;
}

bool ResolveIpv4(const std::string& host, uint16_t port, Ipv4Endpoint* out, std::string* error) {
  if (!StartSockets(error)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0) {
    *error = "cannot resolve " + host + ": " + ResolveErrorText(rc);
    return false;
  }
  // The first address found is used. The lookup was given no service, so the port comes from the
  // caller.
  out->address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  out->port = port;
  ::freeaddrinfo(found);
  return true;
}

}  // namespace zamu
