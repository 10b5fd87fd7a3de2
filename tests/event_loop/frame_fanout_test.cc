// A source's frame server in the test's own thread, with clients on loopback that read as
// slowly as the test wants: what it holds for them, and that each gets whole frames.
#include "tools/event_loop/frame_fanout.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/common/socket.h"

namespace zamu {
namespace {

constexpr size_t kFrameBytes = 8192;

// Frame k is kFrameBytes bytes of one value, so that a stream shows where frames were cut.
std::string FrameNumber(int k) { return std::string(kFrameBytes, static_cast<char>(1 + k % 250)); }

class FrameFanoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loop_.Init(&error)) << error;
    ASSERT_TRUE(fanout_.Listen("127.0.0.1", 0, &error)) << error;
  }

  // A connected client, once the fanout has taken it.
  Socket Connect(int receiveBuffer = 0) {
    Socket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receiveBuffer > 0) {
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(fanout_.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const size_t before = fanout_.clients();
    for (int i = 0; i < 1000 && fanout_.clients() == before; ++i) loop_.RunOnce(100);
    EXPECT_EQ(fanout_.clients(), before + 1);
    return fd;
  }

  // Little room in the kernel, as on a slow link: what waits, waits in the fanout.
  static FanoutLimits Limits() {
    FanoutLimits limits;
    limits.clientSendBuffer = 32768;
    return limits;
  }

  EventLoop loop_;
  std::vector<std::string> notes_;
  FrameFanout fanout_{&loop_, [this](const std::string& text) { notes_.push_back(text); },
                      Limits()};
};

// Whole frames: runs of kFrameBytes equal bytes.
void ExpectWholeFrames(const std::string& stream) {
  ASSERT_EQ(stream.size() % kFrameBytes, 0u);
  for (size_t at = 0; at < stream.size(); at += kFrameBytes) {
    const std::string frame = stream.substr(at, kFrameBytes);
    ASSERT_EQ(frame, std::string(kFrameBytes, frame[0])) << "a frame cut at byte " << at;
  }
}

// A client that reads, but slower than frames come: what the fanout holds for it stays within
// its bound (it grew at the client's read rate while the client never caught up), and the
// client gets whole frames.
TEST_F(FrameFanoutTest, ASlowReaderIsHeldToItsBound) {
  Socket slow = Connect(16384);
  std::string got;
  char chunk[4096];
  size_t mostHeld = 0;
  for (int k = 0; k < 8000; ++k) {
    fanout_.Send(FrameNumber(k));
    loop_.RunOnce(0);
    ssize_t n = ::recv(slow.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) got.append(chunk, static_cast<size_t>(n));
    mostHeld = std::max(mostHeld, fanout_.heldBytes());
  }
  EXPECT_GT(got.size(), size_t{16} << 20);  // it did read most of the time
  EXPECT_LE(mostHeld, FanoutLimits().maxUnsentPerClient + 2 * kFrameBytes);
  EXPECT_GT(fanout_.skippedFrames(), 0u);
  got.resize(got.size() - got.size() % kFrameBytes);  // the last frame may be under way
  ExpectWholeFrames(got);
}

// Clients that never read share one budget: once it is spent they get no further frames, while
// a client that keeps up gets every one.
TEST_F(FrameFanoutTest, ClientsThatNeverReadShareOneBudget) {
  UnsentBudget budget(256 << 10);
  FanoutLimits limits = Limits();
  limits.budget = &budget;
  EventLoop loop;
  std::string error;
  ASSERT_TRUE(loop.Init(&error)) << error;
  FrameFanout fanout(
      &loop, [](const std::string&) {}, limits);
  ASSERT_TRUE(fanout.Listen("127.0.0.1", 0, &error)) << error;
  std::vector<Socket> clients;
  for (int i = 0; i < 4; ++i) {
    Socket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int small = 16384;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(fanout.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    clients.push_back(std::move(fd));
  }
  for (int i = 0; i < 1000 && fanout.clients() < 4; ++i) loop.RunOnce(100);
  ASSERT_EQ(fanout.clients(), 4u);
  const int reader = clients[0].get();
  std::string got, expected;
  char chunk[65536];
  size_t mostUsed = 0;
  for (int k = 0; k < 500; ++k) {
    fanout.Send(FrameNumber(k));
    expected += FrameNumber(k);
    loop.RunOnce(0);
    for (ssize_t n; (n = ::recv(reader, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
      got.append(chunk, static_cast<size_t>(n));
    }
    mostUsed = std::max(mostUsed, budget.used());
  }
  // A client with nothing unsent may go past the budget by the rest of one frame.
  EXPECT_LE(mostUsed, (256u << 10) + 3 * (kFrameBytes + 64));
  EXPECT_GT(fanout.skippedFrames(), 0u);
  EXPECT_TRUE(got == expected) << "the reader got " << got.size() << " of " << expected.size();
}

}  // namespace
}  // namespace zamu
