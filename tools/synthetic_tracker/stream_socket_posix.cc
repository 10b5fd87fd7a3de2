// The stream server's sockets on POSIX: poll, a pipe as the stop bell, accept4.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/accept_error.h"
#include "tools/common/listener.h"
#include "tools/synthetic_tracker/stream_socket.h"

namespace zamu {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

std::string PeerText(const sockaddr_in& peer) {
  // The "?" remains if the address cannot be converted.
  char host[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace

void StreamSocket::Reset() {
  if (handle_ != -1) ::close(Fd(handle_));
  handle_ = -1;
}

bool StopBell::Open(std::string* error) {
  int ends[2];
  // Non-blocking ends keep Raise from ever stalling on the pipe; close-on-exec keeps them out of
  // programs the process starts.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  heard_ = StreamSocket(ends[0]);
  rung_ = StreamSocket(ends[1]);
  return true;
}

void StopBell::Raise() {
  char byte = 0;
  // The byte is never read back, so the pipe stays readable and every present and later wait on it
  // ends.
  while (::write(Fd(rung_.get()), &byte, 1) < 0 && errno == EINTR) {
  }
}

StreamSocket ListenOn(const std::string& address, uint16_t* port, std::string* error,
                      bool* portInUse) {
  UniqueFd fd = BindSocket(SOCK_STREAM, address, port, SocketMode::kBlocking, error,
                           {"bind", nullptr, portInUse});
  if (!fd.valid()) return StreamSocket();
  return StreamSocket(fd.Release());
}

StreamSocket AcceptClient(const StreamSocket& listener, const StopBell& bell, std::string* peerText,
                          std::string* shortage, bool* stopped) {
  for (;;) {
    pollfd fds[2] = {{Fd(bell.watched()), POLLIN, 0}, {Fd(listener.get()), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      *stopped = true;
      return StreamSocket();
    }
    // The bell is checked before the listener, so a stop wins over a client that is waiting at the
    // same moment.
    if (fds[0].revents != 0) {
      *stopped = true;
      return StreamSocket();
    }
    break;
  }
  *stopped = false;
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  // accept4 sets both flags as the socket is created; DrainInput and Send rely on it being
  // non-blocking.
  StreamSocket socket(::accept4(Fd(listener.get()), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!socket.valid()) {
    // Out of descriptors or memory: back off a little instead of spinning on the listener.
    const int error = errno;
    if (ClassifyAcceptError(error) == AcceptError::kOutOfResources) {
      *shortage = std::strerror(error);
      // The listener is left out because the pending client keeps it readable, which would end the
      // pause immediately. The bell still cuts the 100 ms short.
      pollfd bellOnly = {Fd(bell.watched()), POLLIN, 0};
      ::poll(&bellOnly, 1, 100);
    }
    return StreamSocket();
  }
  // Without this, the single-byte writes of drip mode could be merged into larger segments.
  int on = 1;
  ::setsockopt(Fd(socket.get()), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  *peerText = PeerText(peer);
  return socket;
}

bool ClientLink::Send(const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. The call may take only part of the data, hence the loop.
    ssize_t n = ::send(Fd(socket_), data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The send buffer is full. Poll may also return true just because input arrived, in which
      // case the next send fails the same way and waits again.
      if (!Poll(true, nullptr)) return false;
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void ClientLink::Finish() {
  ::shutdown(Fd(socket_), SHUT_WR);
  DrainInput();
}

bool ClientLink::Poll(bool writable, const std::chrono::nanoseconds* timeout) {
  const short events = static_cast<short>(POLLIN | (writable ? POLLOUT : 0));
  pollfd fds[2] = {{Fd(bell_), POLLIN, 0}, {Fd(socket_), events, 0}};
  timespec limit{};
  if (timeout != nullptr) {
    // Splits the time-out into whole seconds and the rest: 1500000000 ns becomes 1 s and 500000000
    // ns.
    limit.tv_sec = static_cast<time_t>(timeout->count() / 1000000000);
    limit.tv_nsec = static_cast<long>(timeout->count() % 1000000000);
  }
  int n = ::ppoll(fds, 2, timeout != nullptr ? &limit : nullptr, nullptr);
  // An interrupted wait counts as an ordinary wake-up, since both callers recheck their own
  // condition in a loop.
  if (n < 0) return errno == EINTR;
  if (fds[0].revents != 0) {
    stopping_ = true;
    return false;
  }
  // POLLHUP and POLLERR are reported even when not requested; the recv in DrainInput then decides
  // whether the client is gone.
  if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return DrainInput();
  return true;
}

bool ClientLink::DrainInput() {
  char scratch[512];
  for (;;) {
    ssize_t n = ::recv(Fd(socket_), scratch, sizeof scratch, 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    // An empty buffer (EAGAIN) means the client is still there. A recv of 0 is its end of stream
    // and gives false, so a client that only shuts down its sending side also counts as gone.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace zamu
