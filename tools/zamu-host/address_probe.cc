/*
 * Resolves a "HOST:PORT" string and tries the addresses found one after another until a TCP
 * connect succeeds. ConnectWithin starts each connect without blocking and waits for its outcome
 * with the platform's own calls, while AcceptsConnections is common to both platforms. Every
 * attempt has its own socket, closed whatever the outcome. The patience bounds each attempt, not
 * the call: two silent addresses at 500 ms take about a second, besides the name lookup.
 */
#include "tools/zamu-host/address_probe.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zamu {
namespace {

#if defined(_WIN32)
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { ::closesocket(s); }

// A non-blocking connect, then a wait for it to finish.
bool ConnectWithin(Socket s, const addrinfo& to, std::chrono::milliseconds patience) {
  u_long on = 1;
  if (::ioctlsocket(s, FIONBIO, &on) != 0) return false;
  if (::connect(s, to.ai_addr, static_cast<int>(to.ai_addrlen)) == 0) return true;
  if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
  // Winsock reports a refused connect in the except set, so watching both sets ends the wait at
  // once instead of after the full patience.
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  // 1500 ms becomes 1 s and 500000 us.
  timeval wait = {static_cast<long>(patience.count() / 1000),
                  static_cast<long>(patience.count() % 1000 * 1000)};
  return ::select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(s, &writable);
}

// Winsock wants a start and an end of its own for each user.
class NetworkUse {
 public:
  NetworkUse() {
    WSADATA data;
    ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~NetworkUse() {
    if (ok_) ::WSACleanup();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { ::close(s); }

bool ConnectWithin(Socket s, const addrinfo& to, std::chrono::milliseconds patience) {
  int flags = ::fcntl(s, F_GETFL);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (::connect(s, to.ai_addr, to.ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd wait = {s, POLLOUT, 0};
  int n;
  // A signal says nothing about the connect, so the wait starts again.
  while ((n = ::poll(&wait, 1, static_cast<int>(patience.count()))) < 0 && errno == EINTR) {
  }
  // A failed connect makes the socket writable too; only SO_ERROR tells the two apart.
  int error = 0;
  socklen_t length = sizeof error;
  return n > 0 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

struct NetworkUse {
  bool ok() const { return true; }
};
#endif

}  // namespace

bool AcceptsConnections(const std::string& address, std::chrono::milliseconds patience) {
  // The last colon, as an IPv6 host has its own: "[::1]:7000" gives "[::1]" and "7000".
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // Declared ahead of the sockets, so it outlives them on every return path.
  NetworkUse network;
  if (!network.ok()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  bool accepted = false;
  for (const addrinfo* to = found; to != nullptr && !accepted; to = to->ai_next) {
    Socket s = ::socket(to->ai_family, to->ai_socktype, to->ai_protocol);
    // A family this machine can't open is passed over; a later address may still work.
    if (s == kNoSocket) continue;
    accepted = ConnectWithin(s, *to, patience);
    CloseSocket(s);
  }
  ::freeaddrinfo(found);
  return accepted;
}

}  // namespace zamu
