/*
 * Runs one accept thread that turns incoming loopback connections into numbered entries of a
 * shared list, while callers on other threads write to, close or wait on those entries by number.
 * The mutex guards only the list: a call looks its handle up under the lock and does its socket
 * work after letting go, so a slow write never holds up accepting. A closed entry keeps its place
 * as an invalid handle, so later numbers do not shift. The bound but silent port at the end shares
 * the same bind helper.
 */
#include "tools/tracker_server/scripted_tracker_server.h"

#include <ace/ACE.h>
#include <ace/Handle_Set.h>
#include <ace/Init_ACE.h>
#include <ace/OS_NS_errno.h>
#include <ace/OS_NS_sys_select.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/OS_NS_unistd.h>
#include <ace/Time_Value.h>
#include <ace/os_include/netinet/os_tcp.h>

#include <algorithm>
#include <random>

namespace zamu {
namespace {

// A peer that is gone must not end the test program with SIGPIPE where that signal exists.
#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

std::string LoopbackAddress(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Binds a fresh TCP socket to 127.0.0.1 at a port the system picks; ACE_INVALID_HANDLE on
// failure.
ACE_HANDLE BindLoopback(uint16_t* port) {
  // Port 0 lets the system choose, so the real port is known only from getsockname after the bind.
  // *port is written on success alone.
  ACE_HANDLE fd = ACE_OS::socket(AF_INET, SOCK_STREAM, 0);
  if (fd == ACE_INVALID_HANDLE) return fd;
#if !defined(ACE_WIN32)
  ACE_OS::fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int len = sizeof addr;
  if (ACE_OS::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ACE_OS::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ACE_OS::closesocket(fd);
    return ACE_INVALID_HANDLE;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

// A send may take only part of the data, so the loop moves on by what was taken and retries when a
// signal interrupts. Size 0 returns true without touching the socket.
bool WriteAll(ACE_HANDLE fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ACE_OS::send(fd, data, size, kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ScriptedTrackerServer::ScriptedTrackerServer() {
  ACE::init();  // the socket library needs it on Windows; counted, so any caller may
  ACE_HANDLE fd = BindLoopback(&port_);
  if (fd == ACE_INVALID_HANDLE) return;
  // The port is known by now even if this step fails, so success is told by listenFd_, which stays
  // invalid on every early return.
  if (ACE_OS::listen(fd, SOMAXCONN) != 0 || wake_.open() != 0) {
    ACE_OS::closesocket(fd);
    return;
  }
  // Set before the thread starts, because AcceptLoop reads it without a lock.
  listenFd_ = fd;
  acceptThread_ = std::thread(&ScriptedTrackerServer::AcceptLoop, this);
}

ScriptedTrackerServer::~ScriptedTrackerServer() {
  // The thread runs only if setup succeeded. It must be joined before the handles are closed: it
  // selects on listenFd_ and appends to connections_, which is walked below without the mutex.
  if (acceptThread_.joinable()) {
    char wake = 0;
    while (ACE::send(wake_.write_handle(), &wake, 1) < 0 && errno == EINTR) {
    }
    acceptThread_.join();
  }
  for (ACE_HANDLE fd : connections_) {
    if (fd != ACE_INVALID_HANDLE) ACE_OS::closesocket(fd);
  }
  if (listenFd_ != ACE_INVALID_HANDLE) ACE_OS::closesocket(listenFd_);
  wake_.close();
  ACE::fini();
}

std::string ScriptedTrackerServer::address() const { return LoopbackAddress(port_); }

void ScriptedTrackerServer::AcceptLoop() {
  for (;;) {
    // Rebuilt on every turn, since select overwrites the set with the handles that are ready.
    ACE_Handle_Set ready;
    ready.set_bit(listenFd_);
    ready.set_bit(wake_.read_handle());
#if defined(ACE_WIN32)
    const int width = 0;  // Windows ignores it
#else
    const int width = ready.max_set() + 1;
#endif
    if (ACE_OS::select(width, ready.fdset(), nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listener, so a stop wins over a connection that is waiting at the same
    // moment.
    if (ready.is_set(wake_.read_handle())) return;
    if (!ready.is_set(listenFd_)) continue;
    ACE_HANDLE client = ACE_OS::accept(listenFd_, nullptr, nullptr);
    if (client == ACE_INVALID_HANDLE) continue;
#if !defined(ACE_WIN32)
    ACE_OS::fcntl(client, F_SETFD, FD_CLOEXEC);
#endif
    // Each write goes out as its own segment, so split scripts reach the client split.
    int one = 1;
    ACE_OS::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                       sizeof one);
    {
      // The handle is added under the lock and the waiters are woken after it is released, so they
      // can take the mutex at once.
      std::lock_guard<std::mutex> lock(mutex_);
      connections_.push_back(client);
    }
    accepted_.notify_all();
  }
}

// Closed connections still count, as their slots stay in the list.
size_t ScriptedTrackerServer::AcceptedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

bool ScriptedTrackerServer::WaitForConnections(size_t n, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return accepted_.wait_for(lock, deadline, [&] { return connections_.size() >= n; });
}

// Returns a copy of the handle, which is used after the lock is gone; a close in between would
// leave the caller with a stale handle.
ACE_HANDLE ScriptedTrackerServer::FdOf(size_t i) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return i < connections_.size() ? connections_[i] : ACE_INVALID_HANDLE;
}

bool ScriptedTrackerServer::Send(size_t i, const std::string& bytes) {
  ACE_HANDLE fd = FdOf(i);
  return fd != ACE_INVALID_HANDLE && WriteAll(fd, bytes.data(), bytes.size());
}

bool ScriptedTrackerServer::SendBytewise(size_t i, const std::string& bytes) {
  return SendSplit(i, bytes, std::vector<size_t>(bytes.size(), 1));
}

bool ScriptedTrackerServer::SendSplit(size_t i, const std::string& bytes,
                                      const std::vector<size_t>& pieceSizes) {
  ACE_HANDLE fd = FdOf(i);
  if (fd == ACE_INVALID_HANDLE) return false;
  size_t offset = 0;
  // For 10 bytes and pieces {4, 4, 4} the writes are 4, 4 and 2; for {4} they are 4 and then the
  // remaining 6 after the loop. With nothing left over, the last call does no write.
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

ACE_HANDLE ScriptedTrackerServer::TakeFd(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (i >= connections_.size()) return ACE_INVALID_HANDLE;
  ACE_HANDLE fd = connections_[i];
  // Clearing the slot in the same locked step lets one caller alone get the handle, so it is not
  // closed twice, here or in the destructor.
  connections_[i] = ACE_INVALID_HANDLE;
  return fd;
}

bool ScriptedTrackerServer::Close(size_t i) {
  ACE_HANDLE fd = TakeFd(i);
  return fd != ACE_INVALID_HANDLE && ACE_OS::closesocket(fd) == 0;
}

bool ScriptedTrackerServer::Reset(size_t i) {
  ACE_HANDLE fd = TakeFd(i);
  if (fd == ACE_INVALID_HANDLE) return false;
  // Linger on with zero seconds makes the close discard unsent data and send a reset rather than
  // an orderly end.
  linger abort = {1, 0};
  const bool set = ACE_OS::setsockopt(fd, SOL_SOCKET, SO_LINGER,
                                      reinterpret_cast<const char*>(&abort), sizeof abort) == 0;
  return ACE_OS::closesocket(fd) == 0 && set;
}

bool ScriptedTrackerServer::WaitForPeerClose(size_t i, std::chrono::milliseconds deadline) {
  ACE_HANDLE fd = FdOf(i);
  if (fd == ACE_INVALID_HANDLE) return false;
  const auto end = std::chrono::steady_clock::now() + deadline;
  char discard[4096];
  for (;;) {
    // Worked out anew on each turn, so interrupted waits and discarded bytes do not extend the
    // deadline. Zero milliseconds left still polls once.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    const ACE_Time_Value wait{std::chrono::microseconds(left)};
    int ready = ACE::handle_read_ready(fd, &wait);
    if (ready < 0 && errno == EINTR) continue;
    // ACE reports a timeout as -1 with ETIME, which is no failure here; other errors end the wait.
    if (ready < 0 && errno != ETIME) return false;
    if (ready <= 0) continue;  // the deadline check above ends the wait
    // Readable: this receive has bytes, the end of the stream or an error without waiting.
    ssize_t n = ACE_OS::recv(fd, discard, sizeof discard);
    if (n == 0) return true;
    // A receive error such as a reset also means that the peer is gone.
    if (n < 0 && errno != EINTR) return true;
  }
}

std::vector<size_t> RandomPieceSizes(size_t total, uint32_t seed, size_t maxPiece) {
  std::mt19937 random(seed);
  // The distribution needs its upper bound to be no less than 1, so a maxPiece of 0 is treated as
  // 1.
  std::uniform_int_distribution<size_t> pieceSize(1, std::max<size_t>(1, maxPiece));
  std::vector<size_t> sizes;
  for (size_t done = 0; done < total;) {
    // The last piece is cut to fit: for a total of 10, draws of 4, 5 and 3 give 4, 5 and 1.
    size_t size = std::min(pieceSize(random), total - done);
    sizes.push_back(size);
    done += size;
  }
  return sizes;
}

RefusingLoopbackPort::RefusingLoopbackPort() {
  ACE::init();
  fd_ = BindLoopback(&port_);
}

RefusingLoopbackPort::~RefusingLoopbackPort() {
  if (fd_ != ACE_INVALID_HANDLE) ACE_OS::closesocket(fd_);
  ACE::fini();
}

std::string RefusingLoopbackPort::address() const { return LoopbackAddress(port_); }

}  // namespace zamu
