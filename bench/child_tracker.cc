/*
 * Both ends of a line protocol over two pipes: the parent writes one text command, the child
 * carries it out and answers with one decimal number. The child first reports its port, then loops
 * on poll, taking connections, serving commands and, while streaming, sending frames whenever a
 * period passes quietly. Served keeps the connections by index, and that index is the number the
 * commands use. The parent's constructor blocks until the port line arrives, and closing the
 * command pipe is what ends the child.
 */
#include "bench/child_tracker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/loopback.h"

extern char** environ;

namespace zamu {
namespace bench {
namespace {

// The child's connections and what it has sent on each.
class Served {
 public:
  // The listener has to be non-blocking: AcceptWaiting loops until accept4 fails, which on an
  // empty backlog would otherwise block the child.
  explicit Served(Socket listener) : listener_(std::move(listener)) {
    ::fcntl(listener_.get(), F_SETFL, O_NONBLOCK);
  }
  // Takes every connection waiting in the backlog.
  void AcceptWaiting() {
    for (;;) {
      const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      connections_.emplace_back(fd);
      sent_.push_back(0);
    }
  }
  // Gives up once 5 seconds pass without a new connection, so the result can be below n; it can
  // also exceed n, as each pass empties the backlog.
  long WaitAccepted(long n) {
    while (static_cast<long>(connections_.size()) < n) {
      pollfd ready{listener_.get(), POLLIN, 0};
      if (::poll(&ready, 1, 5000) <= 0) break;  // the attempts that failed never arrive
      AcceptWaiting();
    }
    return static_cast<long>(connections_.size());
  }
  // A frame that does not go out whole ends the connection: the receiver has gone.
  void SendFrame(size_t i) {
    if (!connections_[i].valid()) return;
    // The count so far serves as the id, so the first frame carries 0 and leaves the count at 1.
    const std::string frame = BenchFrame(1, sent_[i]);
    if (!SendAll(connections_[i].get(), frame.data(), frame.size())) {
      // The slot stays in place, empty, so later connections keep their numbers and SentOn still
      // answers.
      connections_[i].Reset();
      return;
    }
    ++sent_[i];
  }
  void SendToAll() {
    for (size_t i = 0; i < connections_.size(); ++i) SendFrame(i);
  }
  size_t size() const { return connections_.size(); }
  int listener() const { return listener_.get(); }
  long SentOn(size_t i) const { return sent_[i]; }

 private:
  Socket listener_;
  std::vector<Socket> connections_;
  std::vector<int32_t> sent_;
};

// Reads a byte at a time so nothing beyond the newline is consumed and poll still reports a
// following command. A line cut off by end of input counts as failure.
bool ReadLine(int fd, std::string* line) {
  line->clear();
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

void Answer(long value) {
  const std::string text = std::to_string(value) + "\n";
  (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace

int RunChildTracker() {
  signal(SIGPIPE, SIG_IGN);
  uint16_t port = 0;
  Socket listener = ListenLoopback(&port);
  if (!listener.valid()) return 1;
  ::listen(listener.get(), 65535);  // as deep as the system allows
  Served served(std::move(listener));
  Answer(port);
  int streamEveryMs = 0;
  std::string line;
  for (;;) {
    // Connections are taken as they come, so the backlog never fills while the parent opens
    // thousands; a streaming period without a command sends a frame to every connection.
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {served.listener(), POLLIN, 0}};
    // Every wake-up restarts the whole period: at 10 ms, a connection arriving after 7 ms moves
    // the next frame to 17 ms at the earliest.
    const int events = ::poll(ready, 2, streamEveryMs > 0 ? streamEveryMs : -1);
    if (events < 0 && errno != EINTR) return 1;
    if (ready[1].revents != 0) served.AcceptWaiting();
    if (events == 0 && streamEveryMs > 0) {
      served.SendToAll();
      continue;
    }
    if (ready[0].revents == 0) continue;
    if (!ReadLine(STDIN_FILENO, &line)) return 0;
    long a = 0, b = 0;
    if (std::sscanf(line.c_str(), "accepted %ld", &a) == 1) {
      Answer(served.WaitAccepted(a));
    } else if (std::sscanf(line.c_str(), "send %ld %ld", &a, &b) == 2) {
      served.AcceptWaiting();
      // The answer is the connection's running total: two "send 0 3" commands on a fresh
      // connection give 3, then 6 if every frame goes out. An index past the last connection gives
      // -1.
      for (long k = 0; k < b && a < static_cast<long>(served.size()); ++k) served.SendFrame(a);
      Answer(a < static_cast<long>(served.size()) ? served.SentOn(a) : -1);
    } else if (std::sscanf(line.c_str(), "all %ld", &a) == 1) {
      served.AcceptWaiting();
      for (long k = 0; k < a; ++k) served.SendToAll();
      Answer(static_cast<long>(served.size()));
    } else if (std::sscanf(line.c_str(), "stream %ld", &a) == 1) {
      streamEveryMs = static_cast<int>(a);
      Answer(0);
    } else {
      streamEveryMs = 0;
      Answer(served.size() > 0 ? served.SentOn(0) : 0);
    }
  }
}

ChildTracker::ChildTracker(const char* program) {
  int down[2], up[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold its
  // own input open and never see it end. The dup2 copies stay open across exec.
  if (::pipe2(down, O_CLOEXEC) != 0) return;
  if (::pipe2(up, O_CLOEXEC) != 0) {
    ::close(down[0]);
    ::close(down[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(kChildTrackerFlag), nullptr};
  const int spawned = posix_spawn(&child_, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(down[0]);
  ::close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
  // port_ is still 0 here, so ok() is false; the destructor closes both pipe ends and skips the
  // wait.
  if (spawned != 0) {
    child_ = -1;
    return;
  }
  std::string line;
  if (ReadLine(fromChild_, &line)) port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
}

ChildTracker::~ChildTracker() {
  // Must come before waitpid, since the child returns only when its input ends.
  if (toChild_ >= 0) ::close(toChild_);  // end of input ends the child
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  if (fromChild_ >= 0) ::close(fromChild_);
}

std::string ChildTracker::address() const { return LoopbackAddress(port_); }

long ChildTracker::Command(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  std::string answer;
  if (!ReadLine(fromChild_, &answer)) return -1;
  return std::atol(answer.c_str());
}

long ChildTracker::WaitAccepted(long n) { return Command("accepted " + std::to_string(n)); }
long ChildTracker::SendFrames(long connection, int n) {
  return Command("send " + std::to_string(connection) + " " + std::to_string(n));
}
long ChildTracker::SendFramesToAll(int n) { return Command("all " + std::to_string(n)); }
long ChildTracker::Stream(int everyMs) { return Command("stream " + std::to_string(everyMs)); }
long ChildTracker::StopStreaming() { return Command("stop"); }

}  // namespace bench
}  // namespace zamu
