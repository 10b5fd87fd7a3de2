// The TUIO input in the test's own thread: a TCP sender whose packets wait in the socket gets
// a bounded turn each time the loop finds it ready, and every packet arrives in the end.
#include "tools/tuio_bridge/tuio_input.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "tests/tuio_bridge/osc_bytes.h"
#include "tools/common/socket.h"

namespace zamu {
namespace {

std::string LengthPrefixed(const std::string& packet) {
  uint32_t length = htonl(static_cast<uint32_t>(packet.size()));
  return std::string(reinterpret_cast<const char*>(&length), 4) + packet;
}

TEST(TuioInput, ATcpSenderGetsABoundedTurnPerReadiness) {
  EventLoop loop;
  std::string error;
  ASSERT_TRUE(loop.Init(&error)) << error;
  size_t packets = 0, senders = 0;
  PacketSink sink;
  sink.packet = [&packets](char*, size_t) { ++packets; };
  sink.garbage = [] {};
  sink.note = [&senders](const std::string& text) {
    if (text.find("connected") != std::string::npos) ++senders;
  };
  ListenAddress listen;
  listen.transport = ListenAddress::Transport::kTcp;
  listen.port = 0;
  TuioInput input(&loop, listen, sink);
  ASSERT_TRUE(input.Open(&error)) << error;

  Socket sender(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  int big = 4 << 20;
  ::setsockopt(sender.get(), SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(input.port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(sender.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  for (int i = 0; i < 1000 && senders == 0; ++i) loop.RunOnce(100);
  ASSERT_EQ(senders, 1u);

  // As many whole packets as the socket takes, up to 2 MB.
  std::string many;
  const std::string packet = LengthPrefixed(OscMessage("/tuio/2Dcur", {std::string("fseq"), 1}));
  while (many.size() < (2u << 20)) many += packet;
  size_t written = 0;
  for (;;) {
    ssize_t n = ::send(sender.get(), many.data() + written, many.size() - written, MSG_NOSIGNAL);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const size_t whole = written / packet.size();
  ASSERT_GT(whole * packet.size(), 512u << 10) << "the sockets took too little to show a turn";

  loop.RunOnce(1000);
  EXPECT_GT(packets, 0u);
  EXPECT_LE(packets * packet.size(), (128u << 10) + packet.size()) << "one turn took it all";
  for (int turn = 0; turn < 10000 && packets < whole; ++turn) loop.RunOnce(1000);
  EXPECT_EQ(packets, whole);
}

}  // namespace
}  // namespace zamu
