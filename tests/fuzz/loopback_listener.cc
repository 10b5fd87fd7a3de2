/*
 * Provides a loopback server socket and a writer that splits a buffer into small sends. The
 * constructor publishes descriptor and port only once the socket listens, Accept waits on it for a
 * bounded time, and WriteInPieces takes any connected descriptor.
 */
#include "tests/fuzz/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zamu {
namespace fuzz {

LoopbackListener::LoopbackListener() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
  // back into addr.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

// The caller owns the returned descriptor and must close it.
int LoopbackListener::Accept(std::chrono::milliseconds deadline) {
  pollfd ready = {fd_, POLLIN, 0};
  int polled;
  do {
    polled = ::poll(&ready, 1, static_cast<int>(deadline.count()));
  } while (polled < 0 && errno == EINTR);
  if (polled <= 0) return -1;
  int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return -1;
  int one = 1;  // each write leaves as its own segment, so the pieces reach the reader apart
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return client;
}

bool WriteInPieces(int fd, const uint8_t* data, size_t size, uint32_t seed, size_t maxPiece) {
  uint32_t state = seed * 2654435761u + 1;
  size_t done = 0;
  while (done < size) {
    state = state * 1664525u + 1013904223u;
    // The generator's low bits repeat quickly, so they are shifted out; with maxPiece 10, a
    // shifted value of 37 gives 1 + 7 = 8 bytes.
    size_t piece = 1 + (state >> 8) % maxPiece;
    if (piece > size - done) piece = size - done;
    ssize_t sent = ::send(fd, data + done, piece, MSG_NOSIGNAL);
    // Nothing was sent, so done stays and a newly drawn piece starts at the same offset.
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

}  // namespace fuzz
}  // namespace zamu
