// Each broken stream of zamu-tracker serve as the object reports it: the frames before the
// fault arrive whole, then the connection ends with a CMD 2. A dripping stream gives the same
// frames as a plain one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/zamu_host/zamu_host_process.h"

namespace zamu {
namespace {

// The first `frames` frame lines (JSON) a fault-free tracker of the same seed sends.
std::vector<std::string> ReferenceFrames(size_t frames) {
  ZamuTrackerProcess tracker;
  EXPECT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "200"}));
  ProgramResult host =
      RunHost({"--json", "--count", std::to_string(frames + 1), tracker.address()});
  EXPECT_TRUE(host.exited && host.exitCode == 0) << host.err;
  std::vector<std::string> lines = Lines(host.out);
  if (!lines.empty()) lines.erase(lines.begin());  // the CMD 0
  return lines;
}

class EachFault : public ::testing::TestWithParam<const char*> {};

TEST_P(EachFault, EndsTheConnectionAfterTheFramesBeforeIt) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start(
      {"serve", "--port", "0", "--fps", "200", "--fault", GetParam(), "--good-frames", "3"}));
  // No --count: without --reconnect the run ends once its only connection has ended.
  ProgramResult host = RunHost({"--json", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;

  std::vector<std::string> lines = Lines(host.out);
  ASSERT_EQ(lines.size(), 5u) << host.out;
  EXPECT_EQ(lines.front(), "{\"CMD\":0,\"CID\":1}");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), ReferenceFrames(3));
  EXPECT_EQ(lines.back(), "{\"CMD\":2,\"CID\":1}");
  EXPECT_TRUE(Contains(host.err, "events: 1 opened, 0 failed, 1 closed, 3 frames")) << host.err;
  // The summary tells this end from a tracker that went away, and where to look next.
  EXPECT_TRUE(Contains(
      host.err, "zamu-host: connection 1 (" + tracker.address() + "): 3 frames, 15 blobs; closed "))
      << host.err;
  EXPECT_TRUE(Contains(host.err, " s after its last frame\n")) << host.err;
  EXPECT_TRUE(Contains(host.err, "zamu-host: connection 1 ended while " + tracker.address() +
                                     " still accepts connections: the tracker closed it, or "
                                     "sent what the module refuses (a CMD 2 says no more); "
                                     "zamu-tracker check " +
                                     tracker.address() + " shows which\n"))
      << host.err;
}

// A tracker that takes one client, stops listening, sends it an empty frame and closes it.
class OneClientTracker {
 public:
  OneClientTracker() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), length) == 0 &&
        ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) == 0) {
      port_ = ntohs(at.sin_port);
    }
    thread_ = std::thread([this] {
      int client = ::accept(listener_, nullptr, nullptr);
      ::close(listener_);  // gone before the connection ends
      const char frame[] = {0, 0, 0, 0, 0x43, 0x43, 0x56, 0x00};
      if (client >= 0) {
        if (::send(client, frame, sizeof frame, MSG_NOSIGNAL) < 0) std::perror("send");
        ::close(client);
      }
    });
  }
  ~OneClientTracker() { thread_.join(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

TEST(ZamuHostFaults, ATrackerThatWentAwayGetsNoPointerToCheck) {
  OneClientTracker tracker;
  ProgramResult host = RunHost({"--json", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_EQ(Lines(host.out),
            (std::vector<std::string>{"{\"CMD\":0,\"CID\":1}", "{\"CMD\":3,\"CID\":1,\"VEV\":[]}",
                                      "{\"CMD\":2,\"CID\":1}"}));
  EXPECT_TRUE(Contains(
      host.err, "zamu-host: connection 1 (" + tracker.address() + "): 1 frames, 0 blobs; closed "))
      << host.err;
  EXPECT_FALSE(Contains(host.err, "still accepts")) << host.err;
}

INSTANTIATE_TEST_SUITE_P(ZamuTracker, EachFault,
                         ::testing::Values("count-mismatch", "no-marker", "marker-in-samples",
                                           "cut-off"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ZamuHostFaults, ADrippingStreamGivesTheSameFrames) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "200", "--drip"}));
  ProgramResult host = RunHost({"--json", "--count", "4", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  std::vector<std::string> lines = Lines(host.out);
  ASSERT_EQ(lines.size(), 4u) << host.out;
  EXPECT_EQ(lines.front(), "{\"CMD\":0,\"CID\":1}");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), ReferenceFrames(3));
}

}  // namespace
}  // namespace zamu
