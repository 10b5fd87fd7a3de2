/*
 * Opens one TCP connection and polls before each recv, so a silent server cannot hold a read past
 * its deadline. ReadFrames loops over Receive and passes the bytes to a StreamCutter; both use the
 * descriptor that Connect sets and Close resets to -1. Connect closes any earlier connection
 * first, so one client can be reused.
 */
#include "tests/tools/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool LoopbackClient::Connect(uint16_t port, const std::string& host) {
  Close();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Takes a dotted IPv4 address; a host name such as "localhost" fails here.
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  return true;
}

void LoopbackClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LoopbackClient::Read LoopbackClient::Receive(std::string* bytes,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Rounded up, so 0.4 ms left polls for 1 ms rather than returning early; a retry after EINTR
    // gets only what remains.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd = {fd_, POLLIN, 0};
    int n = ::poll(&fd, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return Read::kTimeout;
    if (n < 0) return Read::kEnd;
    char chunk[65536];
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Read::kEnd;
    ++receives_;
    bytes->append(chunk, static_cast<size_t>(got));
    return Read::kData;
  }
}

LoopbackClient::Read LoopbackClient::ReadFrames(StreamCutter* cutter, size_t frames,
                                                std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (cutter->frames().size() < frames && cutter->state() == StreamCutter::State::kOpen) {
    // One deadline covers all the reads; rounding down here makes less than 1 ms a time-out.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Read::kTimeout;
    std::string bytes;
    Read read = Receive(&bytes, left);
    if (read != Read::kData) return read;
    cutter->Feed(bytes);
  }
  return Read::kData;
}

}  // namespace zamu
