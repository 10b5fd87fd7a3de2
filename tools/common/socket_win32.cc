// The tools' sockets on Windows: Winsock started once, WSAGetLastError and FormatMessage,
// WSAPoll, and sockets that programs the tool starts do not inherit.
#include "tools/common/socket_system.h"
// winsock2.h before windows.h
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tools/common/socket.h"

namespace zamu {
namespace {

// Winsock's send and recv take an int length. This cap, 1073741824, fits below the int limit of
// 2147483647, so the casts in SendSome and ReceiveSome cannot turn a large size negative.
constexpr size_t kMostPerCall = size_t{1} << 30;

SOCKET Native(SocketHandle handle) { return static_cast<SOCKET>(handle); }

short ToPoll(short events) {
  return static_cast<short>(((events & kPollIn) != 0 ? POLLRDNORM : 0) |
                            ((events & kPollOut) != 0 ? POLLWRNORM : 0));
}

short FromPoll(short revents) {
  // Either kind of readable data, normal or priority band, becomes kPollIn, although ToPoll asks
  // for the normal band alone.
  return static_cast<short>(((revents & (POLLRDNORM | POLLRDBAND)) != 0 ? kPollIn : 0) |
                            ((revents & POLLWRNORM) != 0 ? kPollOut : 0) |
                            ((revents & (POLLERR | POLLNVAL)) != 0 ? kPollError : 0) |
                            ((revents & POLLHUP) != 0 ? kPollHangUp : 0));
}

// A socket of the process alone: not inherited by programs it starts.
Socket Own(SOCKET socket) {
  // Returning here makes no further system call, so the caller can still read the failed call's
  // code from WSAGetLastError.
  if (socket == INVALID_SOCKET) return Socket();
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  // From here the Socket owns the handle and closes it, so the raw SOCKET must not be closed
  // separately.
  return Socket(static_cast<SocketHandle>(socket));
}

// The usual texts of the codes a tool meets, for a system without Winsock's message table
// (Wine has none): the words POSIX systems use for them.
const char* KnownSocketErrorText(int code) {
  switch (code) {
    case WSAEADDRINUSE:
      return "Address already in use";
    case WSAEADDRNOTAVAIL:
      return "Cannot assign requested address";
    case WSAEACCES:
      return "Permission denied";
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAECONNRESET:
      return "Connection reset by peer";
    case WSAECONNABORTED:
      return "Software caused connection abort";
    case WSAETIMEDOUT:
      return "Connection timed out";
    case WSAENETUNREACH:
      return "Network is unreachable";
    case WSAEHOSTUNREACH:
      return "No route to host";
    case WSAEMFILE:
      return "Too many open files";
    case WSAENOBUFS:
      return "No buffer space available";
    case WSAHOST_NOT_FOUND:
      return "Name or service not known";
    case WSATRY_AGAIN:
      return "Temporary failure in name resolution";
    case WSANO_DATA:
      return "No address associated with hostname";
    default:
      // Tells SocketErrorText to fall back to the bare number.
      return nullptr;
  }
}

}  // namespace

void CloseSocket(SocketHandle handle) { ::closesocket(Native(handle)); }

bool StartSockets(std::string* error) {
  // A function-local static is initialized once even when threads race here, so WSAStartup runs a
  // single time. Its result is kept: after a failure, later calls report the same code and do not
  // try again.
  static const int started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  // WSAStartup returns its error code directly, so the text is made from `started` and not from
  // WSAGetLastError, which needs a started Winsock.
  if (started != 0) *error = "Winsock did not start: " + SocketErrorText(started);
  return started == 0;
}

int LastSocketError() { return ::WSAGetLastError(); }

std::string SocketErrorText(int code) {
  char text[512] = "";
  // IGNORE_INSERTS leaves any %1 in a system message as it stands; without it FormatMessage would
  // look for arguments, and none are passed. A return of 0 means no text was found.
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  // System messages end in a period and a line break, which would split the tools' one-line
  // errors: "refused.\r\n" becomes "refused". The n > 0 test stops the loop before text[-1] if
  // nothing else is left.
  while (n > 0 &&
         (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' ')) {
    --n;
  }
  if (n > 0) return std::string(text, n);
  // Reached when the system gave no text or just trimmed characters. The table comes next, then
  // the number, so the result is not empty.
  if (const char* known = KnownSocketErrorText(code)) return known;
  return "error " + std::to_string(code);
}

SocketError ClassifySocketError(int code) {
  switch (code) {
    case 0:
      return SocketError::kNone;
    case WSAEWOULDBLOCK:
      return SocketError::kWouldBlock;
    case WSAEINTR:
      return SocketError::kInterrupted;
    // StartConnect stores this code in place of WSAEWOULDBLOCK, so a connect still under way is
    // kInProgress here, as on POSIX. A plain WSAEWOULDBLOCK from send, recv or accept stays
    // kWouldBlock.
    case WSAEINPROGRESS:
      return SocketError::kInProgress;
    case WSAECONNREFUSED:
      return SocketError::kRefused;
    case WSAETIMEDOUT:
      return SocketError::kTimedOut;
    case WSAEADDRINUSE:
    case WSAEACCES:  // another socket holds the port exclusively
      return SocketError::kAddressInUse;
    case WSAEMFILE:
    case WSAENOBUFS:
    case WSA_NOT_ENOUGH_MEMORY:
      return SocketError::kOutOfResources;
    default:
      return SocketError::kOther;
  }
}

int TimedOutCode() { return WSAETIMEDOUT; }

bool SetNonBlocking(SocketHandle socket, bool on) {
  u_long mode = on ? 1 : 0;
  // FIONBIO sets this one mode from the value given, so there are no old flags to read and keep,
  // unlike fcntl on POSIX.
  return ::ioctlsocket(Native(socket), FIONBIO, &mode) == 0;
}

void SetNoDelay(SocketHandle socket) {
  BOOL on = TRUE;
  ::setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
}

ptrdiff_t SendSome(SocketHandle socket, const char* data, size_t size) {
  const int n = ::send(Native(socket), data, static_cast<int>(std::min(size, kMostPerCall)), 0);
  // SOCKET_ERROR is mapped to -1 explicitly to match the header's contract; 0 from recv passes
  // through as the peer's close.
  return n == SOCKET_ERROR ? -1 : n;
}

ptrdiff_t ReceiveSome(SocketHandle socket, char* data, size_t size) {
  const int n = ::recv(Native(socket), data, static_cast<int>(std::min(size, kMostPerCall)), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

void ShutdownSend(SocketHandle socket) { ::shutdown(Native(socket), SD_SEND); }

int PollSockets(PollEntry* entries, size_t count, int timeoutMs) {
  // WSAPoll needs its own record layout, so the entries are copied in here and just their revents
  // are copied back.
  std::vector<WSAPOLLFD> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = Native(entries[i].socket);
    fds[i].events = ToPoll(entries[i].events);
    fds[i].revents = 0;
  }
  if (count == 0) {  // WSAPoll takes no empty set
    ::Sleep(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    // With no entries the wait is a plain sleep that ends as a time-out. A negative timeout sleeps
    // without end.
    return 0;
  }
  const int n = ::WSAPoll(fds.data(), static_cast<ULONG>(count), timeoutMs);
  // After a time-out or failure the entries are cleared, so results of an earlier wait do not
  // linger.
  for (size_t i = 0; i < count; ++i) entries[i].revents = n > 0 ? FromPoll(fds[i].revents) : 0;
  return n == SOCKET_ERROR ? -1 : n;
}

// getaddrinfo returns Winsock codes here, so lookup failures such as WSAHOST_NOT_FOUND also get
// the fallback table's wording.
std::string ResolveErrorText(int code) { return SocketErrorText(code); }

Socket StartConnect(const Ipv4Endpoint& to, int* error) {
  std::string why;
  // The text in `why` is dropped because this call reports a code alone; a tool that wants the
  // full reason calls StartSockets itself first.
  if (!StartSockets(&why)) {
    *error = WSANOTINITIALISED;
    return Socket();
  }
  Socket socket = Own(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  // Non-blocking has to be set before connect, or connect would hold the thread until the peer
  // answers or the system gives up.
  if (!socket.valid() || !SetNonBlocking(socket.get())) {
    *error = ::WSAGetLastError();
    return Socket();
  }
  sockaddr_in addr = ToSockaddr(to);
  *error = 0;
  if (::connect(Native(socket.get()), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = ::WSAGetLastError();
    // A non-blocking connect that goes on says "would block" here.
    if (*error == WSAEWOULDBLOCK) *error = WSAEINPROGRESS;
    // Any code but "in progress" ends the attempt, and returning closes the socket. While the
    // connect goes on, the socket is handed back with WSAEINPROGRESS in *error.
    if (*error != WSAEINPROGRESS) return Socket();
  }
  return socket;
}

int ConnectOutcome(SocketHandle socket) {
  int error = 0;
  int length = sizeof error;
  // The option call's own failure is returned as the outcome, so 0 means connected. Reading
  // SO_ERROR clears it, so the answer should be taken once per connect.
  if (::getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                   &length) != 0) {
    return ::WSAGetLastError();
  }
  return error;
}

ConnectWait AwaitConnect(SocketHandle socket, SocketHandle stop, int timeoutMs) {
  fd_set write, failed, read;
  FD_ZERO(&write);
  FD_ZERO(&failed);
  FD_ZERO(&read);
  FD_SET(Native(socket), &write);
  FD_SET(Native(socket), &failed);  // where select tells a connect that failed
  // FD_SET must not be given kNoSocket: an invalid handle in a set makes select fail as a whole.
  if (stop != kNoSocket) FD_SET(Native(stop), &read);
  timeval limit{};
  // Split into whole seconds and microseconds: 2500 ms gives 2 s and 500000 us. For a negative
  // timeout these values go unused, as select then gets a null limit and waits without end.
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_usec = (timeoutMs % 1000) * 1000;
  // Winsock ignores the first argument, so 0 does. select rewrites the sets to hold just the ready
  // sockets, which is why they are built afresh on each call.
  const int n = ::select(0, &read, &write, &failed, timeoutMs >= 0 ? &limit : nullptr);
  if (n == SOCKET_ERROR) return ConnectWait::kFailed;
  if (n == 0) return ConnectWait::kTimedOut;
  // Checked before the connect, so a stop wins when both are ready, as on POSIX.
  if (stop != kNoSocket && FD_ISSET(Native(stop), &read)) return ConnectWait::kStopped;
  // The socket is in the write set after success or in the failed set after an error; both count
  // as ended, and ConnectOutcome gives the result.
  return ConnectWait::kEnded;
}

}  // namespace zamu
