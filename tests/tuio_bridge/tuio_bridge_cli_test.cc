// `zamu-tracker tuio` through its command line: TUIO bundles in, and what the module delivers to
// zamu-host out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tuio_bridge/osc_bytes.h"
#include "tests/tuio_bridge/tuio_bridge_harness.h"

namespace zamu {
namespace {

using S = std::string;
using Ids = std::vector<int>;

// Python's liblo, a TUIO encoder that is not the bridge's, sends cursors that appear, move and
// go, over UDP and over TCP, as TUIO 1.1 and as TUIO 2.0.
struct Encoding {
  const char* transport;
  const char* version;
};
class FromAnotherEncoder : public ::testing::TestWithParam<Encoding> {};

TEST_P(FromAnotherEncoder, CursorsAppearMoveAndGo) {
  const std::string transport = GetParam().transport, version = GetParam().version;
  OneSource s;
  std::optional<std::string> tuio2;
  if (version == "2.0") tuio2 = "python:0@127.0.0.1";
  ASSERT_TRUE(s.Start({"--listen", transport == "tcp" ? "tcp:0" : "0"}, tuio2));
  HostReader& host = s.host;

  ProgramResult sent = RunProgram(ZAMU_SYSTEM_PYTHON3,
                                  {ZAMU_TUIO_SENDER_SCRIPT, transport,
                                   std::to_string(s.bridge.mappings()[0].inputPort), version},
                                  kPatience);
  ASSERT_TRUE(sent.exited && sent.exitCode == 0) << sent.err;

  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), Ids{1});
  EXPECT_DOUBLE_EQ(f[0].x, 0.25);
  EXPECT_DOUBLE_EQ(f[0].y, 0.5);
  EXPECT_DOUBLE_EQ(f[0].dx, 0.125);
  EXPECT_DOUBLE_EQ(f[0].dy, -0.5);
  EXPECT_DOUBLE_EQ(f[0].accel, 2);
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), (Ids{1, 2}));
  EXPECT_DOUBLE_EQ(f[0].x, 0.25);  // not set in this bundle: as it was
  EXPECT_DOUBLE_EQ(f[1].x, 0.75);
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), Ids{2});
  EXPECT_DOUBLE_EQ(f[0].x, 0.5);
  EXPECT_DOUBLE_EQ(f[0].y, 0.25);
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_TRUE(f.empty());
}

INSTANTIATE_TEST_SUITE_P(TuioBridgeCli, FromAnotherEncoder,
                         ::testing::Values(Encoding{"udp", "1.1"}, Encoding{"tcp", "1.1"},
                                           Encoding{"udp", "2.0"}, Encoding{"tcp", "2.0"}),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.transport) + "_tuio" + info.param.version;
                           name.erase(name.find('.'), 1);
                           return name;
                         });

// TUIO 2.0 written byte by byte: pointers, tokens and bounds in one frame, a late frame, and
// messages the bridge does not take, which are not bad either.
TEST(TuioBridgeCli, Tuio2Frames) {
  OneSource s;
  const std::string source = "wall:0@10.0.0.9";
  ASSERT_TRUE(s.Start({"--listen", "0", "-v"}, source));
  auto& [bridge, host, sender] = s;
  // tok s_id tu_id c_id x y angle; bnd s_id x y angle w h area
  const std::string token = OscMessage("/tuio2/tok", {2, 0, 7, 0.2f, 0.3f, 1.5f});
  ASSERT_TRUE(sender.Send(OscBundle({
      FrameMessage(10, source),
      PointerMessage({1, 0.1f, 0.15f, 0.01f, 0.02f, 0.5f}),
      token,
      OscMessage("/tuio2/sym", {2, 0, 7, S("fiducial"), S("7")}),
      OscMessage("/tuio2/bnd", {2, 0.21f, 0.31f, 1.5f, 0.1f, 0.1f, 0.01f}),
      OscMessage("/tuio2/bnd", {3, 0.4f, 0.5f, 0.f, 0.2f, 0.1f, 0.02f}),
      AliveMessage({3, 2, 1}),
  })));
  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), (Ids{3, 2, 1}));
  EXPECT_FLOAT_EQ(f[0].x, 0.4f);
  EXPECT_FLOAT_EQ(f[1].x, 0.2f);  // the token, not its bounds
  EXPECT_FLOAT_EQ(f[2].x, 0.1f);
  EXPECT_FLOAT_EQ(f[2].y, 0.15f);
  EXPECT_FLOAT_EQ(f[2].dx, 0.01f);
  EXPECT_FLOAT_EQ(f[2].dy, 0.02f);
  EXPECT_FLOAT_EQ(f[2].accel, 0.5f);
  EXPECT_DOUBLE_EQ(f[1].dx, 0);  // no velocity given

  // Frame 9 is late and dropped whole (sent at once after 10: a second later it would be a
  // tracker that started over). Frame 11 moves 3, and 1 has gone.
  ASSERT_TRUE(sender.Send(OscBundle({FrameMessage(10, source), AliveMessage({3, 2, 1})})));
  ASSERT_TRUE(sender.Send(OscBundle({FrameMessage(9, source), AliveMessage({9})})));
  ASSERT_TRUE(sender.Send(OscBundle(
      {FrameMessage(11, source), OscMessage("/tuio2/bnd", {3, 0.6f, 0.5f, 0.f, 0.2f, 0.1f, 0.02f}),
       AliveMessage({2, 3})})));
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), (Ids{3, 2, 1}));
  ASSERT_TRUE(host.NextFrame(&f));
  ASSERT_EQ(IdsOf(f), (Ids{2, 3}));
  EXPECT_FLOAT_EQ(f[1].x, 0.6f);
  ASSERT_TRUE(sender.Send(OscBundle({FrameMessage(12, source), AliveMessage({})})));
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_TRUE(f.empty());
  const std::string err = bridge.Stop();
  EXPECT_NE(err.find(" 1 late"), std::string::npos) << err;
  EXPECT_EQ(err.find(" bad ("), std::string::npos) << err;
}

// Without --profile every profile is served, in one frame.
TEST(TuioBridgeCli, EveryProfileIsServedByDefault) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  ASSERT_TRUE(s.sender.Send(OscBundle({
      OscMessage("/tuio/2Dobj", {S("alive"), 40}),
      OscMessage("/tuio/2Dobj", {S("set"), 40, 3, 0.4f, 0.5f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}),
      OscMessage("/tuio/2Dobj", {S("fseq"), 1}),
  })));
  std::vector<HostBlob> f;
  ASSERT_TRUE(s.host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), (Ids{kSyncMarkerId, 40}));  // the marker is a cursor: it comes first
  ASSERT_TRUE(s.sender.Send(OscBundle({
      OscMessage("/tuio/2Dblb", {S("alive"), 50}),
      OscMessage("/tuio/2Dblb",
                 {S("set"), 50, 0.5f, 0.5f, 0.f, 0.1f, 0.1f, 0.01f, 0.f, 0.f, 0.f, 0.f, 0.f}),
      OscMessage("/tuio/2Dblb", {S("fseq"), 1}),
  })));
  ASSERT_TRUE(s.host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), (Ids{kSyncMarkerId, 40, 50}));
}

// A profile that is not served is named once on stderr, without -v too, and counted.
TEST(TuioBridgeCli, AProfileNotServedIsNamedOnce) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "-v" : "without -v");
    OneSource s;
    std::vector<std::string> args = {"--listen", "0", "--profile", "2Dcur"};
    if (verbose) args.push_back("-v");
    ASSERT_TRUE(s.Start(args));
    const std::string object = OscBundle({
        OscMessage("/tuio/2Dobj", {S("alive"), 40}),
        OscMessage("/tuio/2Dobj", {S("fseq"), 1}),
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.sender.Send(object));
    ASSERT_TRUE(s.sender.Send(OscBundle({OscMessage("/tuio2/tok", {2, 0, 7, 0.2f, 0.3f, 1.5f})})));
    ASSERT_TRUE(s.sender.Send(CursorBundle(1, {{5, 0.5f, 0.5f}})));
    std::vector<HostBlob> f;
    ASSERT_TRUE(s.host.NextFrame(&f));
    EXPECT_EQ(IdsOf(f), Ids{5});
    const std::string err = s.bridge.Stop();
    const std::string where = "127.0.0.1:" + std::to_string(s.bridge.mappings()[0].inputPort);
    for (const char* address : {"/tuio/2Dobj", "/tuio2/tok"}) {
      const std::string notice = "zamu-tracker: ignoring " + std::string(address) +
                                 " bundles from " + where + ": serve them with --profile all\n";
      size_t at = err.find(notice);
      ASSERT_NE(at, std::string::npos) << notice << " in:\n" << err;
      EXPECT_EQ(err.find(notice, at + 1), std::string::npos) << err;
    }
    if (verbose) {
      EXPECT_NE(err.find(", 3 ignored (/tuio/2Dobj), 1 ignored (/tuio2/tok)"), std::string::npos)
          << err;
    }
  }
}

TEST(TuioBridgeCli, SeveralSourcesEachOnAPortOfItsOwn) {
  BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start({"--listen", "0", "--listen", "127.0.0.1:0", "--port", "0"}, 2));
  const Mapping first = bridge.mappings()[0], second = bridge.mappings()[1];
  HostReader a, b;
  ASSERT_TRUE(a.Start(first.frames));
  ASSERT_TRUE(b.Start(second.frames));
  TuioSender toFirst, toSecond;
  ASSERT_TRUE(toFirst.OpenUdp(first.inputPort));
  ASSERT_TRUE(toSecond.OpenUdp(second.inputPort));
  ASSERT_TRUE(Synchronize(&toFirst, {&a}));
  ASSERT_TRUE(Synchronize(&toSecond, {&b}));

  ASSERT_TRUE(toFirst.Send(CursorBundle(1, {{11, 0.1f, 0.1f}})));
  ASSERT_TRUE(toSecond.Send(CursorBundle(1, {{22, 0.2f, 0.2f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(a.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{11});
  ASSERT_TRUE(b.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{22});

  // A sender that names itself is a source of its own on the same listen port, with the next
  // free port.
  ASSERT_TRUE(toFirst.Send(CursorBundle(1, {{33, 0.3f, 0.3f}}, "wall@10.0.0.7")));
  Mapping third;
  ASSERT_TRUE(bridge.NextMapping(&third));
  EXPECT_EQ(third.inputPort, first.inputPort);
  EXPECT_EQ(third.source, "wall@10.0.0.7");
  HostReader c;
  ASSERT_TRUE(c.Start(third.frames));
  ASSERT_TRUE(Synchronize(&toFirst, {&c}, "wall@10.0.0.7"));
  ASSERT_TRUE(toFirst.Send(CursorBundle(2, {{34, 0.4f, 0.4f}}, "wall@10.0.0.7")));
  ASSERT_TRUE(toFirst.Send(CursorBundle(2, {{12, 0.1f, 0.2f}})));
  ASSERT_TRUE(c.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{34});
  ASSERT_TRUE(a.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{12});  // the named source's frames went elsewhere
}

TEST(TuioBridgeCli, AListenPortTakesSixteenSourceNamesAtMost) {
  BridgeProcess bridge;
  ASSERT_TRUE(bridge.Start({"--listen", "0", "--port", "0", "-v"}));
  TuioSender sender;
  ASSERT_TRUE(sender.OpenUdp(bridge.mappings()[0].inputPort));
  for (int i = 1; i <= 17; ++i) {
    ASSERT_TRUE(sender.Send(CursorBundle(1, {{i, 0.5f, 0.5f}}, "s" + std::to_string(i))));
  }
  // The first name takes the port's own frame port; each further one prints a line.
  for (int i = 2; i <= 16; ++i) {
    Mapping m;
    ASSERT_TRUE(bridge.NextMapping(&m));
    EXPECT_EQ(m.source, "s" + std::to_string(i));
  }
  const std::string err = bridge.Stop();
  EXPECT_NE(err.find("16 packets, 16 frames, 0 late, 1 bad (too many sources on one port)"),
            std::string::npos)
      << err;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Without a descriptor for its frame port, a new source's packets are refused: the reason is
// told once, without -v, and the packets counted in the totals at the end.
TEST(TuioBridgeCli, ANewSourceWithoutAFramePortIsToldOnceThenCounted) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  auto& [bridge, host, sender] = s;
  {
    DescriptorSqueeze squeeze(bridge.pid());
    ASSERT_TRUE(squeeze.squeezed());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(sender.Send(CursorBundle(1, {{7, 0.5f, 0.5f}}, "b")));
    ASSERT_TRUE(sender.Send(CursorBundle(1, {{1, 0.5f, 0.5f}})));
    std::vector<HostBlob> f;
    ASSERT_TRUE(host.NextFrame(&f));  // after the named ones: they were all taken in
    EXPECT_EQ(IdsOf(f), Ids{1});
  }
  ASSERT_TRUE(sender.Send(CursorBundle(1, {{7, 0.5f, 0.5f}}, "b")));
  Mapping b;
  ASSERT_TRUE(bridge.NextMapping(&b));  // with descriptors again, the name gets its port
  EXPECT_EQ(b.source, "b");
  const std::string err = bridge.Stop();
  EXPECT_EQ(Occurrences(err, "Too many open files"), 1u) << err;
  EXPECT_NE(err.find("50 bad (no frame port for a new source)"), std::string::npos) << err;
}

// A sender that never closes its frames: what waits for an fseq is bounded, told once and
// counted.
TEST(TuioBridgeCli, SetsWithoutAnFseqAreBoundedToldOnceAndCounted) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  auto& [bridge, host, sender] = s;
  for (int32_t first = 0; first < 3000; first += 1000) {
    std::vector<std::string> sets;
    for (int32_t id = first; id < first + 1000; ++id) {
      sets.push_back(OscMessage("/tuio/2Dcur", {S("set"), id, 0.5f, 0.5f, 0.f, 0.f, 0.f}));
    }
    ASSERT_TRUE(sender.Send(OscBundle(sets)));
  }
  ASSERT_TRUE(sender.Send(CursorBundle(5, {{1, 0.5f, 0.5f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{1});
  const std::string err = bridge.Stop();
  EXPECT_EQ(Occurrences(err, "warning: TUIO entity states pile up"), 1u) << err;
  // 3000 ids wait; a profile keeps the 2048 lowest.
  EXPECT_NE(err.find(", 952 entity states dropped waiting for a frame's end"), std::string::npos)
      << err;
}

TEST(TuioBridgeCli, MoreThan255CursorsKeepTheLowestIdsWithOneWarning) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  std::vector<Cursor> cursors;
  for (int32_t id = 300; id >= 1; --id) cursors.push_back({id, 0.5f, 0.5f});
  for (int32_t fseq : {1, 2}) ASSERT_TRUE(s.sender.Send(CursorBundle(fseq, cursors)));
  Ids expected;
  for (int id = 255; id >= 1; --id) expected.push_back(id);
  for (int i = 0; i < 2; ++i) {
    std::vector<HostBlob> f;
    ASSERT_TRUE(s.host.NextFrame(&f));
    EXPECT_EQ(IdsOf(f), expected);
  }
  const std::string err = s.bridge.Stop();
  const std::string warning = "warning: more than 255 entities alive";
  ASSERT_NE(err.find(warning), std::string::npos) << err;
  EXPECT_EQ(err.find(warning, err.find(warning) + 1), std::string::npos) << err;
}

// Two consecutive ports that were free a moment ago.
uint16_t FreePortPair() {
  for (;;) {
    int a = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int b = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    if (::bind(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(a, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port = ntohs(addr.sin_port);
      addr.sin_port = htons(static_cast<uint16_t>(port + 1));
      if (port == 65535 || ::bind(b, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        port = 0;
      }
    }
    ::close(a);
    ::close(b);
    if (port != 0) return port;
  }
}

TEST(TuioBridgeCli, MappingFollowsTheFirstPort) {
  // The first listen port's source on P, the next one's on P + 1. Another program may take one
  // of a free pair before the bridge does, so a few pairs are tried.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16_t p = FreePortPair();
    BridgeProcess bridge;
    if (!bridge.Start({"--listen", "0", "--listen", "tcp:0", "--port", std::to_string(p)}, 2)) {
      ASSERT_TRUE(bridge.RefusedAPortInUse());
      continue;
    }
    EXPECT_EQ(bridge.mappings()[0].transport, "udp");
    EXPECT_EQ(bridge.mappings()[1].transport, "tcp");
    EXPECT_EQ(bridge.mappings()[0].frames, "127.0.0.1:" + std::to_string(p));
    EXPECT_EQ(bridge.mappings()[1].frames, "127.0.0.1:" + std::to_string(p + 1));
    return;
  }
  FAIL() << "every pair of ports was taken";
}

TEST(TuioBridgeCli, ManyClientsOnOneSource) {
  for (size_t clients : {2u, 10u}) {
    SCOPED_TRACE(std::to_string(clients) + " clients");
    BridgeProcess bridge;
    ASSERT_TRUE(bridge.Start({"--listen", "0", "--port", "0"}));
    std::vector<std::unique_ptr<HostReader>> hosts;
    std::vector<HostReader*> readers;
    for (size_t i = 0; i < clients; ++i) {
      hosts.push_back(std::make_unique<HostReader>());
      ASSERT_TRUE(hosts.back()->Start(bridge.mappings()[0].frames));
      readers.push_back(hosts.back().get());
    }
    TuioSender sender;
    ASSERT_TRUE(sender.OpenUdp(bridge.mappings()[0].inputPort));
    ASSERT_TRUE(Synchronize(&sender, readers));
    for (int32_t fseq = 1; fseq <= 3; ++fseq) {
      ASSERT_TRUE(sender.Send(CursorBundle(fseq, {{fseq, 0.1f * fseq, 0.5f}})));
    }
    for (HostReader* reader : readers) {
      for (int fseq = 1; fseq <= 3; ++fseq) {
        std::vector<HostBlob> f;
        ASSERT_TRUE(reader->NextFrame(&f));
        EXPECT_EQ(IdsOf(f), Ids{fseq});
      }
    }
  }
}

TEST(TuioBridgeCli, FrameSequenceRules) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0"}));
  auto& [bridge, host, sender] = s;
  // fseq, then the cursor id that bundle carries; the ids of late bundles never arrive.
  const std::vector<std::pair<int32_t, int>> bundles = {{300, 1}, {299, 2}, {200, 3}, {-1, 4},
                                                        {150, 5}, {151, 6}, {120, 7}};
  for (auto [fseq, id] : bundles) ASSERT_TRUE(sender.Send(CursorBundle(fseq, {{id, 0.5f, 0.5f}})));
  ASSERT_TRUE(sender.Send(CursorBundle(-1, {})));
  std::vector<int> seen;
  std::vector<HostBlob> f;
  while (host.NextFrame(&f) && !f.empty()) seen.push_back(f[0].id);
  // 299 is late; 200 is late too (100 back); -1 is taken; 150 is 150 back, a restart; 151
  // follows; 120 is late.
  EXPECT_EQ(seen, (Ids{1, 4, 5, 6}));
}

TEST(TuioBridgeCli, ASilentSourceGetsOneEmptyFrame) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0", "--timeout", "0.2"}));
  auto& [bridge, host, sender] = s;
  // The silence after the synchronising marker ends first, however long this test is held up.
  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_TRUE(f.empty());
  ASSERT_TRUE(sender.Send(CursorBundle(7, {{5, 0.5f, 0.5f}, {6, 0.6f, 0.6f}})));
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), (Ids{5, 6}));
  ASSERT_TRUE(host.NextFrame(&f));  // nothing sent: the time-out's frame
  EXPECT_TRUE(f.empty());
  // The source starts afresh: a lower fseq than before is not late, and old cursors are gone.
  ASSERT_TRUE(sender.Send(CursorBundle(3, {{8, 0.8f, 0.8f}})));
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{8});
}

TEST(TuioBridgeCli, BadPacketsNeverReachAClient) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "0", "-v"}));
  auto& [bridge, host, sender] = s;

  const std::string good = CursorBundle(10, {{1, 0.5f, 0.5f}});
  const std::vector<std::string> bad = {
      "GET / HTTP/1.0\r\n\r\n",
      good.substr(0, good.size() - 5),
      OscBundle({OscMessage("/tuio/2Dcur", {S("alive"), 0.5f}),
                 OscMessage("/tuio/2Dcur", {S("fseq"), 11})}),
      OscBundle({OscMessage("/tuio/2Dcur", {S("alive"), 2}),
                 OscMessage("/tuio/2Dcur", {S("set"), 2, 0.5f}),
                 OscMessage("/tuio/2Dcur", {S("fseq"), 12})}),
  };
  for (const std::string& packet : bad) ASSERT_TRUE(sender.Send(packet));
  ASSERT_TRUE(sender.Send(CursorBundle(13, {{3, 0.3f, 0.3f}})));
  std::vector<HostBlob> f;
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{3});
  const std::string err = bridge.Stop();
  for (const char* kind : {"1 bad (not OSC)", "1 bad (damaged bundle)", "1 bad (wrong type tags)",
                           "1 bad (set with too few arguments)"}) {
    EXPECT_NE(err.find(kind), std::string::npos) << kind << " in:\n" << err;
  }
}

TEST(TuioBridgeCli, TuioOverTcp) {
  OneSource s;
  ASSERT_TRUE(s.Start({"--listen", "tcp:0", "-v"}));
  auto& [bridge, host, sender] = s;

  // Two packets in one write, and one split inside its length and its body.
  std::string two;
  for (int32_t fseq : {1, 2}) two += LengthPrefixed(CursorBundle(fseq, {{fseq, 0.5f, 0.5f}}));
  ASSERT_TRUE(sender.SendRaw(two));
  std::vector<HostBlob> f;
  for (int id : {1, 2}) {
    ASSERT_TRUE(host.NextFrame(&f));
    EXPECT_EQ(IdsOf(f), Ids{id});
  }
  std::string framed = LengthPrefixed(CursorBundle(3, {{3, 0.5f, 0.5f}}));
  ASSERT_TRUE(sender.SendRaw(framed.substr(0, 2)));
  ASSERT_TRUE(sender.SendRaw(framed.substr(2, 20)));
  ASSERT_TRUE(sender.SendRaw(framed.substr(22)));
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{3});

  // A length no packet has: the stream can't be cut any more, so the sender is let go.
  ASSERT_TRUE(sender.SendRaw(std::string("\xff\xff\xff\xff", 4)));
  EXPECT_TRUE(sender.ClosedByPeer(kPatience));
  TuioSender again;
  ASSERT_TRUE(again.OpenTcp(bridge.mappings()[0].inputPort));
  ASSERT_TRUE(again.Send(CursorBundle(4, {{4, 0.5f, 0.5f}})));
  ASSERT_TRUE(host.NextFrame(&f));
  EXPECT_EQ(IdsOf(f), Ids{4});
  EXPECT_NE(bridge.Stop().find("1 bad (not OSC)"), std::string::npos);
}

TEST(TuioBridgeCli, BadArguments) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--listen", "udp:x:1"}, "numeric IPv4"},
      {{"--listen", "70000"}, "port from 0 to 65535"},
      {{"--profile", "3Dcur"}, "unknown profile '3Dcur'"},
      {{"--profile", "2Dcur,"}, "unknown profile '2Dcur,'"},
      {{"--timeout", "0"}, "--timeout needs a number above 0"},
      {{"--port", "65535", "--listen", "1", "--listen", "2"}, "no room for 2 frame ports"},
      {{"extra"}, "takes no argument 'extra'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"tuio"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = RunProgram(kZamuTracker, args, kPatience);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zamu
