// The tools' sockets on POSIX: descriptors, errno and strerror, poll, MSG_NOSIGNAL.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "tools/common/socket.h"
#include "tools/common/socket_system.h"

namespace zamu {
namespace {

// The most one send or read is asked to move. A 3 GiB buffer therefore needs at least three calls,
// and callers have to go on from the count returned.
constexpr size_t kMostPerCall = size_t{1} << 30;

short ToPoll(short events) {
  return static_cast<short>(((events & kPollIn) != 0 ? POLLIN : 0) |
                            ((events & kPollOut) != 0 ? POLLOUT : 0));
}

// POLLNVAL, which poll gives for a descriptor that is not open, is folded into kPollError, so
// callers have one bit to test for both.
short FromPoll(short revents) {
  return static_cast<short>(((revents & POLLIN) != 0 ? kPollIn : 0) |
                            ((revents & POLLOUT) != 0 ? kPollOut : 0) |
                            ((revents & (POLLERR | POLLNVAL)) != 0 ? kPollError : 0) |
                            ((revents & POLLHUP) != 0 ? kPollHangUp : 0));
}

// poll, going on after a signal for the time left.
int PollFor(pollfd* fds, size_t count, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // A negative timeout gives a deadline of now, which goes unused: the loop recomputes the wait
  // just for timeouts of 0 or more.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  int wait = timeoutMs;
  for (;;) {
    const int n = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (n >= 0 || errno != EINTR) return n;
    if (timeoutMs >= 0) {
      // Rounding up keeps the wait from ending early: with 100 ms asked and a signal after 30.5
      // ms, the 69.5 ms left become 70. The floor of 0 matters because poll takes a negative wait
      // as no limit, so a deadline just passed would hang.
      wait = static_cast<int>(std::max<long long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    }
  }
}

}  // namespace

void CloseSocket(SocketHandle handle) { ::close(handle); }

bool StartSockets(std::string*) { return true; }

int LastSocketError() { return errno; }

std::string SocketErrorText(int code) { return std::strerror(code); }

SocketError ClassifySocketError(int code) {
  switch (code) {
    case 0:
      return SocketError::kNone;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled in just where the two codes differ, since equal case labels do not compile.
    case EWOULDBLOCK:
#endif
      return SocketError::kWouldBlock;
    case EINTR:
      return SocketError::kInterrupted;
    case EINPROGRESS:
      return SocketError::kInProgress;
    case ECONNREFUSED:
      return SocketError::kRefused;
    case ETIMEDOUT:
      return SocketError::kTimedOut;
    case EADDRINUSE:
      return SocketError::kAddressInUse;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return SocketError::kOutOfResources;
    default:
      return SocketError::kOther;
  }
}

int TimedOutCode() { return ETIMEDOUT; }

bool SetNonBlocking(SocketHandle socket, bool on) {
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0) return false;
  // The flags read above are written back with one bit changed, so the descriptor's other status
  // flags survive.
  return ::fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

void SetNoDelay(SocketHandle socket) {
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

ptrdiff_t SendSome(SocketHandle socket, const char* data, size_t size) {
  // With MSG_NOSIGNAL a send to a closed peer fails with EPIPE instead of ending the process by a
  // signal.
  return ::send(socket, data, std::min(size, kMostPerCall), MSG_NOSIGNAL);
}

// read, which is recv without flags on a socket, and reads any other descriptor too.
ptrdiff_t ReceiveSome(SocketHandle socket, char* data, size_t size) {
  return ::read(socket, data, std::min(size, kMostPerCall));
}

void ShutdownSend(SocketHandle socket) { ::shutdown(socket, SHUT_WR); }

int PollSockets(PollEntry* entries, size_t count, int timeoutMs) {
  // Up to four entries are polled from the stack; larger sets pay for an allocation.
  pollfd few[4];
  std::vector<pollfd> many;
  pollfd* fds = few;
  if (count > 4) {
    many.resize(count);
    fds = many.data();
  }
  // poll skips negative descriptors, so an entry left at kNoSocket is harmless and comes back with
  // revents 0.
  for (size_t i = 0; i < count; ++i) fds[i] = {entries[i].socket, ToPoll(entries[i].events), 0};
  const int n = PollFor(fds, count, timeoutMs);
  // Written on a time-out or failure too, so a caller does not act on results of an earlier wait.
  for (size_t i = 0; i < count; ++i) entries[i].revents = n > 0 ? FromPoll(fds[i].revents) : 0;
  return n;
}

std::string ResolveErrorText(int code) { return ::gai_strerror(code); }

Socket StartConnect(const Ipv4Endpoint& to, int* error) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) {
    *error = errno;
    return Socket();
  }
  sockaddr_in addr = ToSockaddr(to);
  *error =
      ::connect(socket.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  // EINPROGRESS keeps the socket, with the code left in *error for the caller. On any other error,
  // returning the empty Socket closes this one.
  if (*error != 0 && *error != EINPROGRESS) return Socket();
  return socket;
}

int ConnectOutcome(SocketHandle socket) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call can answer 0 for a connect that failed. Ask
  // once and keep the answer.
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

ConnectWait AwaitConnect(SocketHandle socket, SocketHandle stop, int timeoutMs) {
  pollfd fds[2] = {{socket, POLLOUT, 0}, {stop, POLLIN, 0}};
  // `stop` sits in the second slot so that a count of 1 leaves it out when there is none.
  const int n = PollFor(fds, stop != kNoSocket ? 2 : 1, timeoutMs);
  if (n < 0) return ConnectWait::kFailed;
  if (n == 0) return ConnectWait::kTimedOut;
  // Tested before the connect, so a stop wins when both are ready at once. Any event counts,
  // including a hang-up or error on the stop descriptor.
  if (stop != kNoSocket && fds[1].revents != 0) return ConnectWait::kStopped;
  // The connect may have succeeded or failed: poll wakes for either, and ConnectOutcome tells them
  // apart.
  return ConnectWait::kEnded;
}

}  // namespace zamu
