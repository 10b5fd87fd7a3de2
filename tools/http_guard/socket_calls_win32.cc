// The page server's socket calls on Windows: Winsock's WSAPoll, send time-outs in milliseconds,
// exclusive binding (Windows' SO_REUSEADDR would let another program take over a port in use)
// and the system's own texts for Winsock's errors. Winsock has no SIGPIPE and no EINTR.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace sockets {
namespace {

using Clock = std::chrono::steady_clock;

int Length(size_t size) { return static_cast<int>(std::min<size_t>(size, INT32_MAX)); }

template <typename Query>
bool Name(Query query, socket_t sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  int length = sizeof address;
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
  WSAPOLLFD entry{};
  entry.fd = sock;
  entry.events = readiness == Readiness::kReadable ? POLLRDNORM : POLLWRNORM;
  const auto wait = std::max<int64_t>(timeout.count(), 0);
  return ::WSAPoll(&entry, 1, static_cast<INT>(std::min<int64_t>(wait, INT32_MAX))) > 0;
}

ssize_t Receive(socket_t sock, char* data, size_t size) {
  const int got = ::recv(sock, data, Length(size), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

ssize_t Send(socket_t sock, const char* data, size_t size) {
  const int sent = ::send(sock, data, Length(size), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

void SendWithoutWaiting(socket_t sock, const char* data, size_t size) {
  u_long nonBlocking = 1;
  if (::ioctlsocket(sock, FIONBIO, &nonBlocking) == 0) (void)::send(sock, data, Length(size), 0);
}

void SetSendTimeout(socket_t sock, std::chrono::milliseconds timeout) {
  const DWORD ms = static_cast<DWORD>(std::max<int64_t>(timeout.count(), 1));
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

void SetSendBuffer(socket_t sock, int bytes) {
  ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void ListenAlone(socket_t sock) {
  // Windows binds again at once after a server ends without SO_REUSEADDR, which here would
  // allow a second server on the port.
  BOOL yes = TRUE;
  ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
}

void Shut(socket_t sock) { ::shutdown(sock, SD_BOTH); }

void Close(socket_t sock) { ::closesocket(sock); }

bool LocalName(socket_t sock, std::string* ip, int* port) {
  return Name(::getsockname, sock, ip, port);
}

bool PeerName(socket_t sock, std::string* ip, int* port) {
  return Name(::getpeername, sock, ip, port);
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

int LastError() { return ::WSAGetLastError(); }

void ClearError() { ::WSASetLastError(0); }

bool IsAddressInUse(int error) { return error == WSAEADDRINUSE || error == WSAEACCES; }

std::string ErrorText(int error) {
  // Wine, and some Windows installs, have no message texts for Winsock's errors: then its name.
  static const struct {
    int error;
    const char* text;
  } kNamed[] = {
      {WSAEADDRINUSE, "the address is in use (WSAEADDRINUSE)"},
      {WSAEACCES, "access to the address is denied (WSAEACCES)"},
      {WSAEADDRNOTAVAIL, "not an address of this machine (WSAEADDRNOTAVAIL)"},
      {WSANOTINITIALISED, "Winsock is not started (WSANOTINITIALISED)"},
  };
  char text[256] = "";
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  if (n == 0) {
    for (const auto& named : kNamed) {
      if (named.error == error) return named.text;
    }
    return "Winsock error " + std::to_string(error);
  }
  return std::string(text, n);
}

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu
