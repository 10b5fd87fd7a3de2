// zamu-tracker check and record end at their --seconds by the clock, also while bytes keep
// waiting on the socket: a deadline kept only as the wait's time-out never comes while there is
// always something to read. Made certain rather than likely: the tool is stopped (SIGSTOP) until
// its deadline has passed, its socket filled meanwhile, and then it must stop reading at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr size_t kToolReadBytes = 65536;  // the most either tool reads at once
constexpr double kSeconds = 2;

// A field of /proc/PID/...: the state letter of stat, or a count of io; 0 when unreadable.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

uint64_t BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A tracker on a free loopback port for one client, sending empty frames when told to.
class Tracker {
 public:
  Tracker() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    while (frames_.size() < kToolReadBytes) frames_ += EncodeFrame({});
  }
  ~Tracker() {
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  bool Accept() {
    pollfd entry{listener_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(kPatience.count())) != 1) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // Room for what waits while the tool is stopped, however little its own socket takes.
    int bytes = 1 << 20;
    ::setsockopt(client_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    return client_ >= 0;
  }
  // Sends up to `most` bytes of frames, as much as the socket takes now; false when the client
  // has gone.
  bool Send(uint64_t most = UINT64_MAX) {
    for (uint64_t done = 0; done < most;) {
      const size_t piece =
          static_cast<size_t>(std::min<uint64_t>(frames_.size() - at_, most - done));
      const ssize_t sent =
          ::send(client_, frames_.data() + at_, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0) return errno == EAGAIN || errno == EINTR;
      done += static_cast<uint64_t>(sent);
      sent_ += static_cast<uint64_t>(sent);
      at_ = (at_ + static_cast<size_t>(sent)) % frames_.size();
    }
    return true;
  }
  uint64_t sent() const { return sent_; }

 private:
  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  std::string frames_;
  size_t at_ = 0;
  uint64_t sent_ = 0;
};

struct DeadlineCase {
  const char* command;
  const char* examined;  // the pattern of the line that gives the bytes the tool took in
};

void PrintTo(const DeadlineCase& c, std::ostream* os) { *os << c.command; }

class ZamuTrackerDeadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(ZamuTrackerDeadline, EndsAtItsSecondsThoughBytesAreWaiting) {
  Tracker tracker;
  TempFile recording("deadline.rec");
  std::vector<std::string> args = {GetParam().command, tracker.address()};
  if (args[0] == "record") args.push_back(recording.path());
  args.insert(args.end(), {"--seconds", std::to_string(kSeconds)});
  ChildProcess tool;
  ASSERT_TRUE(tool.Start(kZamuTracker, args));
  ASSERT_TRUE(tracker.Accept());

  // Until the tool is reading (its clock started before it connected): check reads with read,
  // which the process's counts show; record takes its bytes with recv and writes them out.
  auto taken = [&] {
    if (args[0] != "record") return BytesRead(tool.pid());
    struct stat info {};
    return ::stat(recording.path().c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  };
  const Clock::time_point patience = Clock::now() + kPatience;
  // A little at a time, so that the queues are nearly empty when it is stopped.
  while (taken() < 4 * kToolReadBytes && Clock::now() < patience) {
    if (tracker.sent() < taken() + 2 * kToolReadBytes) {
      ASSERT_TRUE(tracker.Send(kToolReadBytes));
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  const Clock::time_point reading = Clock::now();
  ASSERT_TRUE(tool.Signal(SIGSTOP));
  while (ProcessState(tool.pid()) != 'T' && Clock::now() < patience) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_EQ(ProcessState(tool.pid()), 'T');

  // Its deadline passes while it is stopped, and the socket fills.
  std::this_thread::sleep_until(reading + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(kSeconds + 0.1)));
  const uint64_t before = tracker.sent();
  ASSERT_TRUE(tracker.Send());
  const uint64_t waiting = tracker.sent() - before;
  ASSERT_GT(waiting, 2 * kToolReadBytes);
  ASSERT_TRUE(tool.Signal(SIGCONT));

  int status = 0;
  ASSERT_TRUE(tool.WaitExit(kPatience, &status)) << "still running; " << tool.err();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << tool.err();
  std::smatch match;
  const std::string report = tool.out() + tool.err();
  ASSERT_TRUE(std::regex_search(report, match, std::regex(GetParam().examined))) << report;
  const uint64_t examined = std::stoull(match[1]);
  // Stopped between a wait and its read, the tool may take one read more; no further.
  EXPECT_LE(examined + waiting, tracker.sent() + kToolReadBytes)
      << "read on past its deadline: " << examined << " of " << tracker.sent() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ZamuTrackerDeadline,
    ::testing::Values(DeadlineCase{"check", "summary: [^\n]*, ([0-9]+) bytes\n"},
                      DeadlineCase{"record", "recorded [0-9]+ frames \\(([0-9]+) bytes\\)"}),
    [](const auto& info) { return std::string(info.param.command); });

}  // namespace
}  // namespace zamu
