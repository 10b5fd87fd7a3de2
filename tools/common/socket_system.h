// The system's socket declarations, for the tools' socket files only (code above them names no
// platform): Winsock's headers on Windows, the BSD ones elsewhere, which declare the same
// address calls and records.
#ifndef ZAMU_TOOLS_COMMON_SOCKET_SYSTEM_H_
#define ZAMU_TOOLS_COMMON_SOCKET_SYSTEM_H_

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <string>

#include "tools/common/socket.h"

namespace zamu {

// `endpoint` as the system's IPv4 address record, and back.
inline sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(endpoint.address);
  addr.sin_port = htons(endpoint.port);
  return addr;
}
inline Ipv4Endpoint FromSockaddr(const sockaddr_in& addr) {
  return {ntohl(addr.sin_addr.s_addr), ntohs(addr.sin_port)};
}

// The text of a getaddrinfo failure (gai_strerror; on Windows its codes are socket errors).
std::string ResolveErrorText(int code);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_SOCKET_SYSTEM_H_
