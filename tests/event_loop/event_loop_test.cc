// The loop on loopback sockets in the test's own thread: the flags it tells, a handler removed
// by another in the same batch, and a paused socket told again only when its pause is over.
#include "tools/event_loop/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "tools/common/listener.h"
#include "tools/common/socket.h"

namespace zamu {
namespace {

class Recorder : public ReadyHandler {
 public:
  void OnReady(uint32_t readiness) override {
    told.push_back(readiness);
    if (then) then();
  }
  std::vector<uint32_t> told;
  std::function<void()> then;
};

// A connected pair of TCP sockets on loopback.
struct Pair {
  Socket a, b;
};

// The accept waits for the connect to end; both are the tools' own portable calls, so that
// the test runs against either platform's wait.
Pair ConnectedPair() {
  std::string error;
  uint16_t port = 0;
  Socket listener =
      BindSocket(SocketType::kStream, "127.0.0.1", &port, SocketMode::kBlocking, &error);
  EXPECT_TRUE(listener.valid()) << error;
  int code = 0;
  Pair pair{StartConnect(Ipv4Endpoint{0x7f000001, port}, &code), Socket()};
  EXPECT_TRUE(pair.a.valid()) << SocketErrorText(code);
  Ipv4Endpoint peer;
  pair.b = AcceptConnection(listener.get(), &peer, &code);
  EXPECT_TRUE(pair.b.valid()) << SocketErrorText(code);
  EXPECT_EQ(AwaitConnect(pair.a.get(), kNoSocket, 60000), ConnectWait::kEnded);
  EXPECT_EQ(ConnectOutcome(pair.a.get()), 0);
  return pair;
}

// Turns of the loop until `done`, a minute at most.
void RunUntil(EventLoop* loop, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < deadline) loop->RunOnce(100);
}

class EventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loop_.Init(&error)) << error;
  }
  EventLoop loop_;
};

TEST_F(EventLoopTest, TellsReadableWritableAndTheEndOfTheStream) {
  Pair pair = ConnectedPair();
  Recorder recorder;
  ASSERT_TRUE(loop_.Add(pair.b.get(), Readiness::kWritable, &recorder));
  RunUntil(&loop_, [&] { return !recorder.told.empty(); });
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_EQ(recorder.told.back(), Readiness::kWritable);

  // Watched for input only: nothing until the peer sends.
  loop_.Modify(pair.b.get(), Readiness::kReadable);
  recorder.told.clear();
  loop_.RunOnce(0);
  EXPECT_TRUE(recorder.told.empty());
  ASSERT_EQ(SendSome(pair.a.get(), "x", 1), 1);
  RunUntil(&loop_, [&] { return !recorder.told.empty(); });
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_EQ(recorder.told.back(), Readiness::kReadable);

  // Level-triggered: still readable while the byte waits; then the peer's close reads as input.
  recorder.told.clear();
  loop_.RunOnce(0);
  EXPECT_EQ(recorder.told.size(), 1u);
  char byte;
  ASSERT_EQ(ReceiveSome(pair.b.get(), &byte, 1), 1);
  pair.a.Reset();
  recorder.told.clear();
  RunUntil(&loop_, [&] { return !recorder.told.empty(); });
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_NE(recorder.told.back() & Readiness::kReadable, 0u);
  loop_.Remove(pair.b.get());
}

TEST_F(EventLoopTest, AHandlerRemovedInTheSameBatchIsNotCalled) {
  Pair first = ConnectedPair(), second = ConnectedPair();
  Recorder one, two;
  ASSERT_TRUE(loop_.Add(first.b.get(), Readiness::kWritable, &one));
  ASSERT_TRUE(loop_.Add(second.b.get(), Readiness::kWritable, &two));
  // Whichever is called first removes the other, whose readiness is already in the batch.
  one.then = [&] { loop_.Remove(second.b.get()); };
  two.then = [&] { loop_.Remove(first.b.get()); };
  RunUntil(&loop_, [&] { return !one.told.empty() || !two.told.empty(); });
  EXPECT_EQ(one.told.size() + two.told.size(), 1u);
}

TEST_F(EventLoopTest, APausedSocketIsToldAgainOnceItsPauseIsOver) {
  Pair pair = ConnectedPair();
  Recorder recorder;
  ASSERT_TRUE(loop_.Add(pair.b.get(), Readiness::kWritable, &recorder));
  const auto pause = std::chrono::milliseconds(200);
  const auto paused = std::chrono::steady_clock::now();
  loop_.Pause(pair.b.get(), pause);
  // The wait asked for is longer than the pause: the loop shortens it to the pause's end.
  while (recorder.told.empty() &&
         std::chrono::steady_clock::now() - paused < std::chrono::minutes(1)) {
    loop_.RunOnce(60000);
  }
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_GE(std::chrono::steady_clock::now() - paused, pause);
  loop_.Remove(pair.b.get());
}

// A non-blocking connect that nobody answers ends as an error the loop tells (Windows' select
// tells it only through its exception set, which the loop asks for with kWritable).
TEST_F(EventLoopTest, AConnectNobodyAnswersIsToldAsAnError) {
  std::string error;
  uint16_t port = 0;
  Socket(BindSocket(SocketType::kStream, "127.0.0.1", &port, SocketMode::kBlocking, &error));
  ASSERT_NE(port, 0) << error;  // closed again: nothing listens there now
  int code = 0;
  Socket socket = StartConnect(Ipv4Endpoint{0x7f000001, port}, &code);
  if (!socket.valid()) GTEST_SKIP() << "refused at once: " << SocketErrorText(code);
  Recorder recorder;
  ASSERT_TRUE(loop_.Add(socket.get(), Readiness::kWritable, &recorder));
  RunUntil(&loop_, [&] { return !recorder.told.empty(); });
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_NE(recorder.told.back() & (Readiness::kError | Readiness::kHangUp), 0u);
  EXPECT_NE(ConnectOutcome(socket.get()), 0);
  loop_.Remove(socket.get());
}

}  // namespace
}  // namespace zamu
