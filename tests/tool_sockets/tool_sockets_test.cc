// The tools' sockets on both platforms: listening, connecting, moving bytes, waiting, the stop
// bell and what each failure is called.
#include <gtest/gtest.h>

#include <string>

#include "tools/common/accept_error.h"
#include "tools/common/listener.h"
#include "tools/common/socket.h"
#include "tools/common/stop_bell.h"

namespace zamu {
namespace {

constexpr int kPatienceMs = 60000;  // only failures wait this long

// Both ends of one loopback TCP connection, made with the calls the tools use.
struct Connection {
  Socket listener, client, served;
};

::testing::AssertionResult Connect(Connection* c) {
  // Port 0 lets the system choose; BindSocket writes the chosen port back, and the client connects
  // to that.
  uint16_t port = 0;
  std::string error;
  c->listener =
      BindSocket(SocketType::kStream, "127.0.0.1", &port, SocketMode::kNonBlocking, &error);
  if (!c->listener.valid()) return ::testing::AssertionFailure() << error;
  Ipv4Endpoint to;
  if (!ResolveIpv4("127.0.0.1", port, &to, &error)) return ::testing::AssertionFailure() << error;
  int code = 0;
  c->client = StartConnect(to, &code);
  if (!c->client.valid()) return ::testing::AssertionFailure() << SocketErrorText(code);
  // Code 0 means the connect has already finished. On a valid socket, "in progress" is the one
  // other code accepted here, and it needs the wait below.
  if (code != 0) {
    if (ClassifySocketError(code) != SocketError::kInProgress) {
      return ::testing::AssertionFailure() << "connect: " << SocketErrorText(code);
    }
    if (AwaitConnect(c->client.get(), kNoSocket, kPatienceMs) != ConnectWait::kEnded) {
      return ::testing::AssertionFailure() << "the connect did not end";
    }
    // The wait tells only that the attempt is over; this tells how it went, with 0 for success.
    if (int outcome = ConnectOutcome(c->client.get()); outcome != 0) {
      return ::testing::AssertionFailure() << "connect: " << SocketErrorText(outcome);
    }
  }
  // The listener does not block, so accepting before the connection is queued would fail. Polling
  // first removes that race.
  PollEntry waiting = {c->listener.get(), kPollIn, 0};
  if (PollSockets(&waiting, 1, kPatienceMs) != 1) {
    return ::testing::AssertionFailure() << "no connection waits";
  }
  Ipv4Endpoint peer;
  c->served = AcceptConnection(c->listener.get(), &peer, &code);
  if (!c->served.valid()) return ::testing::AssertionFailure() << SocketErrorText(code);
  // Compares the beginning only, as the client's own port is picked by the system.
  if (EndpointText(peer).rfind("127.0.0.1:", 0) != 0) {
    return ::testing::AssertionFailure() << "peer " << EndpointText(peer);
  }
  return ::testing::AssertionSuccess();
}

TEST(ToolSockets, BytesGoBothWaysAndTheEndIsSeen) {
  Connection c;
  ASSERT_TRUE(Connect(&c));
  SetNoDelay(c.client.get());
  // Nothing to read yet on the non-blocking served end: "would block", not a failure.
  char byte;
  // A result of -1 sends the caller to the error code, while 0 is kept for the end of the stream,
  // as checked further down.
  ASSERT_EQ(-1, ReceiveSome(c.served.get(), &byte, 1));
  EXPECT_EQ(SocketError::kWouldBlock, ClassifySocketError(LastSocketError()));

  const std::string text = "frame";
  ASSERT_EQ(static_cast<ptrdiff_t>(text.size()),
            SendSome(c.client.get(), text.data(), text.size()));
  PollEntry entry = {c.served.get(), kPollIn, 0};
  ASSERT_EQ(1, PollSockets(&entry, 1, kPatienceMs));
  EXPECT_NE(0, entry.revents & kPollIn);
  char got[16];
  ASSERT_EQ(static_cast<ptrdiff_t>(text.size()), ReceiveSome(c.served.get(), got, sizeof got));
  EXPECT_EQ(text, std::string(got, text.size()));

  // The client's end of sending: readable, and the read says 0.
  ShutdownSend(c.client.get());
  entry.revents = 0;
  ASSERT_EQ(1, PollSockets(&entry, 1, kPatienceMs));
  EXPECT_EQ(0, ReceiveSome(c.served.get(), got, sizeof got));
  // The other way still works.
  ASSERT_EQ(1, SendSome(c.served.get(), "x", 1));
  SetNonBlocking(c.client.get(), false);  // a blocking read waits for it
  ASSERT_EQ(1, ReceiveSome(c.client.get(), got, sizeof got));
  EXPECT_EQ('x', got[0]);
}

TEST(ToolSockets, AWaitWithNothingReadyTimesOut) {
  Connection c;
  ASSERT_TRUE(Connect(&c));
  PollEntry entry = {c.served.get(), kPollIn, 0};
  // Here running out of time is the expected result, so the wait is 10 ms rather than the minute
  // allowed elsewhere.
  EXPECT_EQ(0, PollSockets(&entry, 1, 10));
  EXPECT_EQ(0, entry.revents);
  // Writable at once.
  entry = {c.served.get(), kPollOut, 0};
  ASSERT_EQ(1, PollSockets(&entry, 1, kPatienceMs));
  EXPECT_NE(0, entry.revents & kPollOut);
}

TEST(ToolSockets, AnEmptyBacklogIsNoneWaiting) {
  uint16_t port = 0;
  std::string error;
  Socket listener =
      BindSocket(SocketType::kStream, "127.0.0.1", &port, SocketMode::kNonBlocking, &error);
  ASSERT_TRUE(listener.valid()) << error;
  Ipv4Endpoint peer;
  int code = 0;
  // The listener must be non-blocking: with nobody connecting, a blocking accept would never
  // return.
  EXPECT_FALSE(AcceptConnection(listener.get(), &peer, &code).valid());
  EXPECT_EQ(AcceptError::kNoneWaiting, ClassifyAcceptError(code)) << SocketErrorText(code);
}

// A port that was free a moment ago: bound, then closed. Another program of a busy machine may
// take it meanwhile and answer; then the next one is tried.
int ConnectToAReleasedPort() {
  int code = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    uint16_t port = 0;
    std::string error;
    // The bound socket is a temporary that is gone once this condition has been evaluated, so the
    // port is free again before the connect below, while its number stays in port.
    if (!BindSocket(SocketType::kStream, "127.0.0.1", &port, SocketMode::kBlocking, &error)
             .valid()) {
      ADD_FAILURE() << error;
      return 0;
    }
    Ipv4Endpoint to;
    EXPECT_TRUE(ResolveIpv4("127.0.0.1", port, &to, &error)) << error;
    // A refusal can come back at once in code or only after the wait, so both paths end with the
    // outcome in code.
    Socket client = StartConnect(to, &code);
    if (client.valid() && ClassifySocketError(code) == SocketError::kInProgress) {
      EXPECT_EQ(ConnectWait::kEnded, AwaitConnect(client.get(), kNoSocket, kPatienceMs));
      code = ConnectOutcome(client.get());
    }
    // Zero means something accepted the connection, so that port proves nothing and another is
    // tried. After 20 such answers the function returns 0.
    if (code != 0) return code;
  }
  return code;
}

TEST(ToolSockets, NothingListeningIsRefused) {
  const int code = ConnectToAReleasedPort();
  EXPECT_EQ(SocketError::kRefused, ClassifySocketError(code)) << SocketErrorText(code);
  const std::string text = SocketErrorText(code);
  EXPECT_FALSE(text.empty());
  // The text has to come without the period and line break that end Windows' own system messages,
  // so that it fits inside a longer line.
  EXPECT_NE('.', text.back());
  EXPECT_NE('\n', text.back());
}

TEST(ToolSockets, ATakenPortIsInUseAndTheMessageNamesIt) {
  // TCP and UDP ports are separate, so each type is held and asked for again with its own kind of
  // socket, and the message has to name the right one.
  for (const SocketType type : {SocketType::kStream, SocketType::kDatagram}) {
    uint16_t port = 0;
    std::string error;
    Socket first = BindSocket(type, "127.0.0.1", &port, SocketMode::kNonBlocking, &error);
    ASSERT_TRUE(first.valid()) << error;
    EXPECT_NE(0, port);
    // A nonzero port is a firm request: the second bind has to fail, not move to another port. The
    // first socket stays open meanwhile to hold it.
    uint16_t again = port;
    bool inUse = false;
    EXPECT_FALSE(BindSocket(type, "127.0.0.1", &again, SocketMode::kBlocking, &error,
                            {nullptr, "--port 0", &inUse})
                     .valid());
    EXPECT_TRUE(inUse) << error;
    const std::string where = std::string(type == SocketType::kStream ? "tcp" : "udp") +
                              " 127.0.0.1:" + std::to_string(port) + ": ";
    EXPECT_EQ(0u, error.find(where)) << error;
    EXPECT_NE(std::string::npos, error.find("--port 0")) << error;
  }
  uint16_t port = 0;
  std::string error;
  // BindSocket takes numeric addresses only, even for a name every machine knows. Nothing was
  // bound, so the message still shows the requested port 0.
  EXPECT_FALSE(
      BindSocket(SocketType::kStream, "localhost", &port, SocketMode::kBlocking, &error).valid());
  EXPECT_EQ("tcp localhost:0: not an IPv4 address", error);
}

TEST(ToolSockets, AnUnknownHostIsNotResolved) {
  Ipv4Endpoint to;
  std::string error;
  // Names under .invalid are reserved never to exist, so the lookup fails whatever the network.
  EXPECT_FALSE(ResolveIpv4("no-such-host.invalid", 7000, &to, &error));
  EXPECT_EQ(0u, error.find("cannot resolve no-such-host.invalid: ")) << error;
  uint32_t address = 0;
  EXPECT_TRUE(ParseIpv4("127.0.0.1", &address));
  // The first part of the address is the highest byte of the number: 127 gives 0x7f000000 and the
  // final 1 is added to it.
  EXPECT_EQ(0x7f000001u, address);
  // Parsing does no lookup, so a host name is rejected here although ResolveIpv4 exists to handle
  // names.
  EXPECT_FALSE(ParseIpv4("localhost", &address));
}

TEST(ToolSockets, ARaisedBellStaysReadableForEveryWaiter) {
  StopBell bell;
  std::string error;
  ASSERT_TRUE(bell.Open(&error)) << error;
  PollEntry entry = {bell.watched(), kPollIn, 0};
  // Before it is raised the bell must not look readable, or every wait that watches it would stop
  // at once.
  EXPECT_EQ(0, PollSockets(&entry, 1, 10));
  bell.Raise();
  // Nothing reads from the bell between rounds, so one Raise has to satisfy each later poll as
  // well. A bell used up by its first waiter would leave the second round to time out.
  for (int waiter = 0; waiter < 3; ++waiter) {
    // Cleared so that the check below sees this round's result and not the flag left by the
    // previous one.
    entry.revents = 0;
    ASSERT_EQ(1, PollSockets(&entry, 1, kPatienceMs)) << "waiter " << waiter;
    EXPECT_NE(0, entry.revents & kPollIn);
  }
  // A connect waiting on it ends at once, stopped.
  Connection c;
  ASSERT_TRUE(Connect(&c));
  // The listener's one queued connection has already been accepted, so it has nothing to report
  // and the bell is what ends the wait.
  EXPECT_EQ(ConnectWait::kStopped, AwaitConnect(c.listener.get(), bell.watched(), kPatienceMs));
}

}  // namespace
}  // namespace zamu
