#include "tools/tracker_server/scripted_tracker_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace zamu {
namespace {

std::string LoopbackAddress(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Binds a fresh TCP socket to 127.0.0.1 at a port the system picks; -1 on failure.
int BindLoopback(uint16_t* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ScriptedTrackerServer::ScriptedTrackerServer() {
  int fd = BindLoopback(&port_);
  if (fd < 0) return;
  if (::listen(fd, SOMAXCONN) != 0 || ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    ::close(fd);
    return;
  }
  listenFd_ = fd;
  acceptThread_ = std::thread(&ScriptedTrackerServer::AcceptLoop, this);
}

ScriptedTrackerServer::~ScriptedTrackerServer() {
  if (acceptThread_.joinable()) {
    char wake = 0;
    while (::write(wakeFds_[1], &wake, 1) < 0 && errno == EINTR) {
    }
    acceptThread_.join();
  }
  for (int fd : connections_) {
    if (fd >= 0) ::close(fd);
  }
  for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string ScriptedTrackerServer::address() const { return LoopbackAddress(port_); }

void ScriptedTrackerServer::AcceptLoop() {
  pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Each write goes out as its own segment, so split scripts reach the client split.
    int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(client);
    }
    accepted_.notify_all();
  }
}

size_t ScriptedTrackerServer::AcceptedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

bool ScriptedTrackerServer::WaitForConnections(size_t n, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return accepted_.wait_for(lock, deadline, [&] { return connections_.size() >= n; });
}

int ScriptedTrackerServer::FdOf(size_t i) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return i < connections_.size() ? connections_[i] : -1;
}

bool ScriptedTrackerServer::Send(size_t i, const std::string& bytes) {
  int fd = FdOf(i);
  return fd >= 0 && WriteAll(fd, bytes.data(), bytes.size());
}

bool ScriptedTrackerServer::SendBytewise(size_t i, const std::string& bytes) {
  return SendSplit(i, bytes, std::vector<size_t>(bytes.size(), 1));
}

bool ScriptedTrackerServer::SendSplit(size_t i, const std::string& bytes,
                                      const std::vector<size_t>& pieceSizes) {
  int fd = FdOf(i);
  if (fd < 0) return false;
  size_t offset = 0;
  for (size_t piece : pieceSizes) {
    if (offset == bytes.size()) break;
    size_t size = std::min(piece, bytes.size() - offset);
    if (!WriteAll(fd, bytes.data() + offset, size)) return false;
    offset += size;
  }
  return WriteAll(fd, bytes.data() + offset, bytes.size() - offset);
}

bool ScriptedTrackerServer::SendRandomSplit(size_t i, const std::string& bytes, uint32_t seed,
                                            size_t maxPiece) {
  return SendSplit(i, bytes, RandomPieceSizes(bytes.size(), seed, maxPiece));
}

bool ScriptedTrackerServer::Close(size_t i) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i >= connections_.size() || connections_[i] < 0) return false;
    fd = connections_[i];
    connections_[i] = -1;
  }
  return ::close(fd) == 0;
}

bool ScriptedTrackerServer::WaitForPeerClose(size_t i, std::chrono::milliseconds deadline) {
  int fd = FdOf(i);
  if (fd < 0) return false;
  const auto end = std::chrono::steady_clock::now() + deadline;
  char discard[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p = {fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;  // the deadline check above ends the wait
    ssize_t n = ::recv(fd, discard, sizeof discard, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
  }
}

std::vector<size_t> RandomPieceSizes(size_t total, uint32_t seed, size_t maxPiece) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pieceSize(1, std::max<size_t>(1, maxPiece));
  std::vector<size_t> sizes;
  for (size_t done = 0; done < total;) {
    size_t size = std::min(pieceSize(random), total - done);
    sizes.push_back(size);
    done += size;
  }
  return sizes;
}

RefusingLoopbackPort::RefusingLoopbackPort() { fd_ = BindLoopback(&port_); }

RefusingLoopbackPort::~RefusingLoopbackPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RefusingLoopbackPort::address() const { return LoopbackAddress(port_); }

uint16_t UnusedLoopbackPort() {
  uint16_t port = 0;
  int fd = BindLoopback(&port);
  if (fd < 0) return 0;
  ::close(fd);
  return port;
}

}  // namespace zamu
