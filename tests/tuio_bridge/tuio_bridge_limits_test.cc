// `zamu-tracker tuio` against hostile peers: clients and senders past the caps, senders silent
// mid-packet, peers that send without end, and a bridge with no descriptor left. Each case is
// bounded in peers and in time, and waits on what the bridge does, never on the clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/loopback_client.h"
#include "tests/tuio_bridge/osc_bytes.h"
#include "tests/tuio_bridge/tuio_bridge_harness.h"

namespace zamu {
namespace {

using Ids = std::vector<int>;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The next frame that has blobs: a source that went quiet in between sends an empty one.
bool NextBlobs(HostReader* host, std::vector<HostBlob>* blobs) {
  while (host->NextFrame(blobs)) {
    if (!blobs->empty()) return true;
  }
  return false;
}

// Writes the same bytes to a loopback port without pause, from a thread of its own, until it
// goes or the peer closes.
class Flood {
 public:
  Flood(uint16_t port, std::string bytes) : bytes_(std::move(bytes)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        ssize_t n = ::send(fd_, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        written_ += static_cast<size_t>(n);
      }
    });
  }
  ~Flood() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }

  // Whether the bridge took `bytes` of it, within the patience.
  bool Took(size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (written_ < bytes && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return written_ >= bytes;
  }

 private:
  const std::string bytes_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> written_{0};
};

// 256 KB of whole TUIO packets over TCP, each a frame of its own.
std::string PacketsWithoutEnd() {
  std::string bytes;
  for (int32_t fseq = 1; bytes.size() < (256u << 10); ++fseq) {
    bytes += LengthPrefixed(CursorBundle(-1, {{fseq, 0.5f, 0.5f}}));
  }
  return bytes;
}

// A frame port serves 64 clients at most: the ones past it are closed at once, told once and
// counted, and the ones it serves keep getting frames.
TEST(TuioBridgeLimits, AFramePortServes64ClientsAtMost) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));  // zamu-host is the first client
  const uint16_t port = PortOf(s.bridge.mappings()[0].frames);
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 66; ++i) {
    clients.push_back(std::make_unique<LoopbackClient>());
    ASSERT_TRUE(clients.back()->Connect(port));
  }
  for (int i = 63; i < 66; ++i) {  // the 65th to 67th
    std::string bytes;
    EXPECT_EQ(clients[i]->Receive(&bytes, kPatience), LoopbackClient::Read::kEnd) << i;
  }
  ASSERT_TRUE(s.sender.Send(CursorBundle(1, {{5, 0.5f, 0.5f}})));
  for (int i = 0; i < 63; ++i) {
    std::string bytes;
    EXPECT_EQ(clients[i]->Receive(&bytes, kPatience), LoopbackClient::Read::kData) << i;
  }
  std::vector<HostBlob> f;
  ASSERT_TRUE(s.host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{5});
  const std::string err = s.bridge.Stop();
  EXPECT_EQ(Occurrences(err, "64 at most; further ones are refused"), 1u) << err;
  EXPECT_NE(err.find(", 3 frame clients refused"), std::string::npos) << err;
}

// A TCP listen port takes 16 senders at most, and lets go of one that went silent in the middle
// of a packet; one silent between packets stays.
TEST(TuioBridgeLimits, ATcpPortTakes16SendersAndLetsGoOfOnesSilentMidPacket) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "tcp:0", "--timeout", "0.3"}));  // the first sender
  const uint16_t port = s.bridge.mappings()[0].inputPort;
  std::vector<std::unique_ptr<TuioSender>> senders;
  for (int i = 0; i < 15; ++i) {
    senders.push_back(std::make_unique<TuioSender>());
    ASSERT_TRUE(senders.back()->OpenTcp(port));
  }
  TuioSender past;
  ASSERT_TRUE(past.OpenTcp(port));
  EXPECT_TRUE(past.ClosedByPeer(kPatience));
  // Half a packet each: 100 bytes announced, 10 sent.
  const std::string half = LengthPrefixed(std::string(100, 'x')).substr(0, 14);
  for (auto& sender : senders) ASSERT_TRUE(sender->SendRaw(half));
  for (auto& sender : senders) EXPECT_TRUE(sender->ClosedByPeer(kPatience));
  // The first sender was silent longer, between packets; and there is room again.
  ASSERT_TRUE(s.sender.Send(CursorBundle(1, {{6, 0.5f, 0.5f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(NextBlobs(&s.host, &f));
  EXPECT_EQ(IdsOf(f), Ids{6});
  TuioSender again;
  ASSERT_TRUE(again.OpenTcp(port));
  ASSERT_TRUE(again.Send(CursorBundle(2, {{7, 0.5f, 0.5f}})));
  ASSERT_TRUE(NextBlobs(&s.host, &f));
  EXPECT_EQ(IdsOf(f), Ids{7});
  const std::string err = s.bridge.Stop();
  EXPECT_EQ(Occurrences(err, "16 at most; further ones are refused"), 1u) << err;
  EXPECT_NE(err.find(", 1 TCP senders refused, 15 TCP senders let go silent mid-packet"),
            std::string::npos)
      << err;
}

// A TCP sender that sends without pause holds nothing up: another port's source, a second
// sender on its port and a stop all get through while it floods.
TEST(TuioBridgeLimits, AFloodingSenderHoldsNothingUp) {
  BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start({"--listen", "tcp:0", "--listen", "0", "--port", "0"}, 2));
  const Mapping tcp = bridge.mappings()[0], udp = bridge.mappings()[1];
  HostReader host;
  ASSERT_TRUE(host.Start(udp.frames));
  TuioSender sender;
  ASSERT_TRUE(sender.OpenUdp(udp.inputPort));
  ASSERT_TRUE(Synchronize(&sender, {&host}));

  Flood flood(tcp.inputPort, PacketsWithoutEnd());
  ASSERT_TRUE(flood.Took(size_t{4} << 20));
  ASSERT_TRUE(sender.Send(CursorBundle(1, {{8, 0.5f, 0.5f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{8});
  TuioSender second;
  ASSERT_TRUE(second.OpenTcp(tcp.inputPort));
  ASSERT_TRUE(second.Send(CursorBundle(1, {{9, 0.5f, 0.5f}}, "second")));
  Mapping named;
  ASSERT_TRUE(bridge.NextMapping(&named));
  EXPECT_EQ(named.source, "second");
  bridge.Stop();  // fails the test unless it ends, cleanly, within the patience
}

// A frame client that sends without end holds nothing up either.
TEST(TuioBridgeLimits, AFrameClientSendingWithoutEndHoldsNothingUp) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  Flood flood(PortOf(s.bridge.mappings()[0].frames), std::string(256u << 10, 'j'));
  ASSERT_TRUE(flood.Took(size_t{4} << 20));
  ASSERT_TRUE(s.sender.Send(CursorBundle(1, {{10, 0.5f, 0.5f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(s.host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{10});
  s.bridge.Stop();
}

// Out of descriptors, a frame port rests instead of spinning on a listener it cannot take
// from: told once; the client that waited is taken once a descriptor is free.
TEST(TuioBridgeLimits, OutOfDescriptorsANewClientWaitsAndTheLackIsToldOnce) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  LoopbackClient waiting;
  {
    DescriptorSqueeze squeeze(s.bridge.pid());
    ASSERT_TRUE(squeeze.squeezed());
    ASSERT_TRUE(waiting.Connect(PortOf(s.bridge.mappings()[0].frames)));
    ASSERT_TRUE(s.bridge.LogShows("new connections wait until a descriptor is free"));
  }
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (bytes.empty() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(s.sender.Send(CursorBundle(1, {{11, 0.5f, 0.5f}})));
    waiting.Receive(&bytes, std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(bytes.empty()) << "the waiting client never got a frame";
  const std::string err = s.bridge.Stop();
  EXPECT_EQ(Occurrences(err, "new connections wait until a descriptor is free"), 1u) << err;
  EXPECT_NE(err.find("pauses for want of descriptors"), std::string::npos) << err;
}

}  // namespace
}  // namespace zamu
