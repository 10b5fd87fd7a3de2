// The page server's socket calls on POSIX systems.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Call>
ssize_t Retried(Call call) {
  ssize_t result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

bool Name(int (*query)(int, sockaddr*, socklen_t*), socket_t sock, std::string* ip, int* port) {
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

bool Wait(socket_t sock, Readiness readiness, std::chrono::milliseconds timeout) {
  const short events = readiness == Readiness::kReadable ? POLLIN : POLLOUT;
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    pollfd entry{sock, events, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

ssize_t Receive(socket_t sock, char* data, size_t size) {
  return Retried([&] { return ::recv(sock, data, size, 0); });
}

ssize_t Send(socket_t sock, const char* data, size_t size) {
  return Retried([&] { return ::send(sock, data, size, MSG_NOSIGNAL); });
}

void SendWithoutWaiting(socket_t sock, const char* data, size_t size) {
  (void)::send(sock, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void SetSendTimeout(socket_t sock, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void SetSendBuffer(socket_t sock, int bytes) {
  ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void ListenAlone(socket_t sock) {
  // SO_REUSEADDR only passes over connections of an earlier server; SO_REUSEPORT, which the
  // library would set, would let a second server share the port.
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void Shut(socket_t sock) { ::shutdown(sock, SHUT_RDWR); }

void Close(socket_t sock) { ::close(sock); }

bool LocalName(socket_t sock, std::string* ip, int* port) {
  return Name(&::getsockname, sock, ip, port);
}

bool PeerName(socket_t sock, std::string* ip, int* port) {
  return Name(&::getpeername, sock, ip, port);
}

std::optional<Address16> ParseIPv6(const std::string& text) {
  Address16 address{};
  if (::inet_pton(AF_INET6, text.c_str(), address.data()) != 1) return std::nullopt;
  return address;
}

std::optional<Address4> ParseIPv4(const std::string& text) {
  Address4 address{};
  if (::inet_pton(AF_INET, text.c_str(), address.data()) != 1) return std::nullopt;
  return address;
}

int LastError() { return errno; }

void ClearError() { errno = 0; }

bool IsAddressInUse(int error) { return error == EADDRINUSE; }

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
