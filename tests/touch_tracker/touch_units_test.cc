// The touch tracker's pieces: page reports, the board of touches, marker-free frames, the
// frame pacer and the request gate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "tests/touch_tracker/report_bytes.h"
#include "tools/touch_tracker/access_token.h"
#include "tools/touch_tracker/frame_pacer.h"
#include "tools/touch_tracker/page_report.h"
#include "tools/touch_tracker/request_gate.h"
#include "tools/touch_tracker/touch_board.h"
#include "tools/touch_tracker/touch_frame.h"
#include "tools/tracker_server/frame_builder.h"
#include "tracker/end_marker_search.h"

namespace zamu {
namespace touch {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Positions outside 0 to 1 are pulled to the nearer end rather than refused: -0.5 becomes 0 and
// 1.5 becomes 1, while 0.25 and 0.75 pass through exactly.
TEST(PageReportTest, DecodesAndClampsPositions) {
  PageReport report;
  std::string why;
  ASSERT_TRUE(
      DecodeReport(ReportBytes(1234.5, {{7, 0.25f, 0.75f}, {9, -0.5f, 1.5f}}), &report, &why))
      << why;
  EXPECT_EQ(report.timeMs, 1234.5);
  ASSERT_EQ(report.touches.size(), 2u);
  EXPECT_EQ(report.touches[0].key, 7u);
  EXPECT_EQ(report.touches[0].x, 0.25f);
  EXPECT_EQ(report.touches[0].y, 0.75f);
  EXPECT_EQ(report.touches[1].x, 0.0f);
  EXPECT_EQ(report.touches[1].y, 1.0f);
  // The smallest subnormal float already lies within 0 to 1, so clamping alone would keep it; the
  // decoder has to turn it into zero. Decoding into a used report must also replace its old
  // touches, since touches[0] is read again here.
  float tiny = std::numeric_limits<float>::denorm_min();
  ASSERT_TRUE(DecodeReport(ReportBytes(0, {{1, tiny, 0.5f}}), &report, &why));
  EXPECT_EQ(report.touches[0].x, 0.0f);  // no near-zero bit patterns reach the frames
}

TEST(PageReportTest, RefusesMalformedMessages) {
  std::string tooBig = ReportBytes(0, {});
  tooBig.append(kMaxReportBytes, '\0');
  std::string wrongKind = ReportBytes(0, {});
  wrongKind[0] = 3;
  std::string countTooHigh = ReportBytes(0, {{1, 0, 0}});
  countTooHigh[1] = 2;
  // The cut lengths follow from the layout: header and entry take 12 bytes each, so 11 leaves the
  // header one byte short and 23 does the same to the entry. Byte 1 is the count, so countTooHigh
  // promises two entries while one follows. A repeated key is refused even when its positions
  // differ.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", ReportBytes(0, {}).substr(0, 11)},
      {"too big", tooBig},
      {"wrong kind", wrongKind},
      {"count above the entries", countTooHigh},
      {"a cut entry", ReportBytes(0, {{1, 0, 0}}).substr(0, 23)},
      {"time not a number", ReportBytes(std::nan(""), {})},
      {"time infinite", ReportBytes(HUGE_VAL, {})},
      {"x not a number", ReportBytes(0, {{1, kNaN, 0}})},
      {"y not a number", ReportBytes(0, {{1, 0, kNaN}})},
      {"a key twice", ReportBytes(0, {{4, 0, 0}, {5, 0, 0}, {4, 1, 1}})},
  };
  for (const auto& c : cases) {
    PageReport report;
    std::string why;
    EXPECT_FALSE(DecodeReport(c.bytes, &report, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

TEST(PageReportTest, EncodesIds) {
  // After four header bytes each pair takes eight, key before id, low byte first: 0x01020304 goes
  // out as 04 03 02 01, and two pairs make 4 + 2 * 8 = 20 bytes. The length is spelled out because
  // the literal contains zero bytes, where a string built without it would end.
  std::string ids = EncodeIds({{3, 17}, {0x01020304, 0x7FFFFFFF}});
  EXPECT_EQ(ids, std::string("\x02\x02\x00\x00"
                             "\x03\x00\x00\x00\x11\x00\x00\x00"
                             "\x04\x03\x02\x01\xFF\xFF\xFF\x7F",
                             20));
}

PageReport Report(double timeMs, std::vector<ReportedTouch> touches) {
  PageReport report;
  report.timeMs = timeMs;
  report.touches = std::move(touches);
  return report;
}

// The board tells touches apart by page and key together, so key 1 of page 2 gets its own id.
// Apply returns ids only for touches that are new, so page 1's second report yields none.
TEST(TouchBoardTest, IdsAreUniqueAcrossPagesAndStableWhileDown) {
  TouchBoard board;
  TouchBoard::NewIds a, b, again;
  std::string why;
  ASSERT_TRUE(board.Apply(1, Report(0, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}), &a, &why));
  ASSERT_TRUE(board.Apply(2, Report(0, {{1, 0.3f, 0.3f}}), &b, &why));  // same key, other page
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 1u);
  std::set<int32_t> ids = {a[0].second, a[1].second, b[0].second};
  EXPECT_EQ(ids.size(), 3u);
  ASSERT_TRUE(board.Apply(1, Report(16, {{1, 0.15f, 0.1f}, {2, 0.2f, 0.25f}}), &again, &why));
  EXPECT_TRUE(again.empty());
  std::vector<BlobSample> blobs = board.Blobs();
  ASSERT_EQ(blobs.size(), 3u);
  EXPECT_TRUE(blobs[0].id < blobs[1].id && blobs[1].id < blobs[2].id);
  EXPECT_EQ(blobs[0].id, a[0].second);
  EXPECT_EQ(blobs[0].x, 0.15f);
}

// dx and dy are the position's change per second of report time. accel is the change of the
// speed's size, not of its direction, so a turn at constant speed gives zero.
TEST(TouchBoardTest, VelocityAndTheSpeedsRateOfChange) {
  TouchBoard board;
  TouchBoard::NewIds ids;
  std::string why;
  ASSERT_TRUE(board.Apply(1, Report(1000, {{1, 0.5f, 0.5f}}), &ids, &why));
  EXPECT_EQ(board.Blobs()[0].dx, 0.0f);  // a new touch does not move yet
  // 0.1 to the right in 100 ms: 1 unit/s; the speed rose from 0 by 1 in 0.1 s: 10 units/s².
  ASSERT_TRUE(board.Apply(1, Report(1100, {{1, 0.6f, 0.5f}}), &ids, &why));
  BlobSample b = board.Blobs()[0];
  EXPECT_NEAR(b.dx, 1.0, 1e-5);
  EXPECT_NEAR(b.dy, 0.0, 1e-5);
  EXPECT_NEAR(b.accel, 10.0, 1e-3);
  // Then 0.05 up in 50 ms: velocity (0, -1), same speed, no rate of change.
  ASSERT_TRUE(board.Apply(1, Report(1150, {{1, 0.6f, 0.45f}}), &ids, &why));
  b = board.Blobs()[0];
  EXPECT_NEAR(b.dx, 0.0, 1e-5);
  EXPECT_NEAR(b.dy, -1.0, 1e-4);
  EXPECT_NEAR(b.accel, 0.0, 1e-2);
  // A report at the same time moves the touch but leaves its velocity.
  ASSERT_TRUE(board.Apply(1, Report(1150, {{1, 0.7f, 0.45f}}), &ids, &why));
  // With no time between two reports there is nothing to divide by, so the old velocity stays
  // while the position is still taken.
  EXPECT_NEAR(board.Blobs()[0].dy, -1.0, 1e-4);
  EXPECT_EQ(board.Blobs()[0].x, 0.7f);
  // Reports a microsecond apart stay within the bounds.
  ASSERT_TRUE(board.Apply(1, Report(1150.001, {{1, 0.0f, 1.0f}}), &ids, &why));
  // x goes from 0.7 to 0 in a millionth of a second, about -700000 units/s, and y from 0.45 to 1,
  // about 550000. Each component is clamped on its own and keeps its sign.
  b = board.Blobs()[0];
  EXPECT_EQ(b.dx, -kMaxSpeed);
  EXPECT_EQ(b.dy, kMaxSpeed);
  EXPECT_LE(std::fabs(b.accel), kMaxAccel);
}

TEST(TouchBoardTest, LiftedTouchesAndClosedPagesLeave) {
  TouchBoard board;
  TouchBoard::NewIds ids;
  std::string why;
  ASSERT_TRUE(board.Apply(1, Report(0, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}), &ids, &why));
  ASSERT_TRUE(board.Apply(2, Report(0, {{1, 0.3f, 0.3f}}), &ids, &why));
  // A report is the full set of touches down on its page, so a key left out has lifted. Other
  // pages' touches are not affected.
  ASSERT_TRUE(board.Apply(1, Report(10, {{2, 0.2f, 0.2f}}), &ids, &why));  // key 1 lifted
  EXPECT_EQ(board.blobs(), 2u);
  EXPECT_TRUE(board.Remove(2));
  EXPECT_FALSE(board.Remove(2));
  ASSERT_EQ(board.Blobs().size(), 1u);
  EXPECT_EQ(board.Blobs()[0].x, 0.2f);
  // A key that comes back after it lifted is a new touch.
  TouchBoard::NewIds back;
  ASSERT_TRUE(board.Apply(1, Report(20, {{1, 0.1f, 0.1f}, {2, 0.2f, 0.2f}}), &back, &why));
  ASSERT_EQ(back.size(), 1u);
  // Apply appends to the list it is given, so ids[0] is still the id that key 1 of page 1 got in
  // the first report.
  EXPECT_NE(back[0].second, ids[0].second);
  ASSERT_TRUE(board.Apply(1, Report(30, {}), &ids, &why));
  EXPECT_EQ(board.blobs(), 0u);
  EXPECT_TRUE(board.Blobs().empty());
}

TEST(TouchBoardTest, AClockThatRunsBackwardsChangesNothing) {
  TouchBoard board;
  TouchBoard::NewIds ids;
  std::string why;
  ASSERT_TRUE(board.Apply(1, Report(100, {{1, 0.1f, 0.1f}}), &ids, &why));
  // A report older than the page's last one is refused as a whole, and the touch stays at 0.1. An
  // equal time is accepted, as the velocity test shows.
  EXPECT_FALSE(board.Apply(1, Report(99, {{1, 0.9f, 0.9f}}), &ids, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(board.Blobs()[0].x, 0.1f);
}

TEST(TouchBoardTest, TouchesBeyond255AreIgnoredWhileTheyLast) {
  TouchBoard board;
  TouchBoard::NewIds ids;
  std::string why;
  std::vector<ReportedTouch> first, second;
  for (uint32_t k = 1; k <= 200; ++k) first.push_back({k, 0.5f, 0.5f});
  for (uint32_t k = 1; k <= 60; ++k) second.push_back({k, 0.5f, 0.5f});
  ASSERT_TRUE(board.Apply(1, Report(0, first), &ids, &why));
  // 200 and 60 touches make 260, five over the limit of 255. Apply still succeeds: it takes 55
  // from page 2 and counts the other five as ignored.
  ASSERT_TRUE(board.Apply(2, Report(0, second), &ids, &why));
  EXPECT_EQ(board.blobs(), kMaxBlobs);
  EXPECT_EQ(board.ignored(), 5u);
  // Both calls append to this list, 200 ids and then 55; an ignored touch gets no id.
  EXPECT_EQ(ids.size(), kMaxBlobs);
  EXPECT_EQ(EncodeTouchFrame(board.Blobs()).size(), 8 + 24 * kMaxBlobs);
  // One of the first page's touches lifts: an ignored touch stays ignored, a new one gets in.
  first.pop_back();
  // This leaves 199 + 55 = 254 blobs; the free place is not handed to an ignored touch.
  ASSERT_TRUE(board.Apply(1, Report(10, first), &ids, &why));
  EXPECT_EQ(board.blobs(), kMaxBlobs - 1);
  second.push_back({61, 0.5f, 0.5f});
  // Without the clear, the count below would include the earlier 255 ids. Page 2 now reports its
  // five ignored keys and the new key 61. One id comes back and ignored stays at 5, so the place
  // goes to the newcomer.
  ids.clear();
  ASSERT_TRUE(board.Apply(2, Report(10, second), &ids, &why));
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(board.blobs(), kMaxBlobs);
  EXPECT_EQ(board.ignored(), 5u);
}

// The end marker is the bytes 43 43 56 00, and ids go out low byte first, so an id starting with
// 00 or 56 00 could complete a marker begun by the bytes before it. Each round lifts the last key
// and reports a new one, which draws 600 ids with one touch down at a time.
TEST(TouchBoardTest, IdsNeverStartWithTheMarkersTail) {
  TouchBoard board;
  std::string why;
  for (uint32_t key = 1; key <= 600; ++key) {
    TouchBoard::NewIds ids;
    ASSERT_TRUE(board.Apply(1, Report(key, {{key, 0.5f, 0.5f}}), &ids, &why));
    ASSERT_EQ(ids.size(), 1u);
    const auto id = static_cast<uint32_t>(ids[0].second);
    EXPECT_NE(id & 0xFF, 0u) << id;       // 256, 512: a 00 first byte
    EXPECT_NE(id & 0xFFFF, 0x56u) << id;  // 86: 56 00
  }
}

// Copying the bytes keeps the exact pattern and avoids a pointer cast that would break the
// aliasing rules.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST(TouchFrameTest, NoMarkerBeforeTheFramesEnd) {
  // The marker as a whole float (dx), and across dx and dy: dx's top bytes 43 43, dy's low
  // bytes 56 00.
  const struct {
    const char* name;
    BlobSample sample;
  } cases[] = {
      {"a whole field", {5, 0.5f, 0.5f, FromBits(0x00564343), 0, 0}},
      {"across two fields", {5, 0.5f, 0.5f, FromBits(0x43430000), FromBits(0x12340056), 0}},
      {"across, one byte before", {5, 0.5f, 0.5f, FromBits(0x43000000), FromBits(0x3F005643), 0}},
      {"across dy and accel", {5, 0.5f, 0.5f, 0, FromBits(0x43430000), FromBits(0xAAAA0056)}},
  };
  for (const auto& c : cases) {
    std::string plain = EncodeFrame({c.sample});
    auto* begin = reinterpret_cast<const uint8_t*>(plain.data());
    // The search range stops one byte short, so the frame's own closing marker is never whole
    // within it. A hit in the plain encoding proves that the case really contains an early marker.
    ASSERT_NE(FindEndMarker(begin, begin + plain.size() - 1), nullptr) << c.name;
    std::string frame = EncodeTouchFrame({c.sample});
    begin = reinterpret_cast<const uint8_t*>(frame.data());
    ASSERT_EQ(frame.size(), plain.size()) << c.name;
    EXPECT_EQ(FindEndMarker(begin, begin + frame.size() - 1), nullptr) << c.name;
    // Only one value changed, and by its last bit.
    size_t changed = 0;
    // A field's lowest bit sits in its first byte, and fields start at multiples of four. In the
    // first case 43 43 56 00 becomes 42 43 56 00.
    for (size_t i = 0; i < frame.size(); ++i) {
      if (frame[i] != plain[i]) {
        ++changed;
        EXPECT_EQ((frame[i] ^ plain[i]) & 0xFF, 1) << c.name;
        EXPECT_EQ((i - 4) % 4, 0u) << c.name;
      }
    }
    EXPECT_EQ(changed, 1u) << c.name;
  }
  BlobSample ordinary{3, 0.25f, 0.75f, 1.5f, -2.0f, 30.0f};
  EXPECT_EQ(EncodeTouchFrame({ordinary}), EncodeFrame({ordinary}));
  EXPECT_EQ(Bits(0.25f), 0x3E800000u);  // the encoding is the one frames carry
}

TEST(FramePacerTest, TwoAtOnceThenSixtyASecond) {
  using Clock = FramePacer::Clock;
  using std::chrono::microseconds;
  // Times are passed in, so nothing here sleeps. SlotFor tells when a frame may go out, and Sent
  // records that one did, which is what uses up the burst.
  FramePacer pacer;
  const Clock::time_point t0 = Clock::now();
  EXPECT_EQ(pacer.SlotFor(t0), t0);
  pacer.Sent(t0);
  EXPECT_EQ(pacer.SlotFor(t0), t0);  // the second of a burst
  pacer.Sent(t0);
  const Clock::time_point slot = pacer.SlotFor(t0);
  EXPECT_GE(slot - t0, microseconds(16600));
  EXPECT_LE(slot - t0, microseconds(16700));
  pacer.Sent(slot);
  // A steady 60 a second goes out as it comes, late or early by a little.
  Clock::time_point t = slot;
  for (int i = 0; i < 100; ++i) {
    // The gaps 15000 and 18333 add up to 33333 microseconds, two periods at 60 a second. A frame
    // that is 1667 early may wait about that long, and the wait must not build up over the rounds.
    t += microseconds(i % 2 == 0 ? 15000 : 18333);
    EXPECT_LE(pacer.SlotFor(t) - t, microseconds(1700)) << i;
    pacer.Sent(pacer.SlotFor(t));
  }
}

TEST(RequestGateTest, HostTokenAndOrigin) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  // Without a token on a loopback address, Host must be a loopback name or address, in any letter
  // case, with the matching port.
  RequestGate open("127.0.0.1", 8090, "");
  // Here Host may be any of the numeric addresses tried, since clients can reach the machine by
  // several, but a name is refused even with the right token.
  RequestGate locked("0.0.0.0", 8090, token);  // every address of the machine
  const std::string withToken = "/?t=" + token;
  struct Request {  // owns what a GateRequest views
    std::string target, host, origin;
    bool upgrade;
  };
  // Upgrade requests need an Origin that agrees with Host; a missing one is refused too, while
  // plain requests pass without it. The token is compared whole, so 31 or 33 characters fail like
  // none at all.
  const struct {
    const RequestGate* gate;
    Request request;
    Refusal want;
  } cases[] = {
      {&open, {"/", "127.0.0.1:8090", "", false}, Refusal::kNone},
      {&open, {"/", "localhost:8090", "", false}, Refusal::kNone},
      {&open, {"/", "LOCALHOST:8090", "", false}, Refusal::kNone},
      {&open, {"/", "[::1]:8090", "", false}, Refusal::kNone},
      {&open, {"/", "127.0.0.1:8091", "", false}, Refusal::kHost},
      {&open, {"/", "127.0.0.1", "", false}, Refusal::kHost},  // port 80 implied
      {&open, {"/", "attacker.example:8090", "", false}, Refusal::kHost},
      {&open, {"/", "", "", false}, Refusal::kHost},
      {&open, {"/link", "127.0.0.1:8090", "http://127.0.0.1:8090", true}, Refusal::kNone},
      {&open, {"/link", "127.0.0.1:8090", "http://attacker.example", true}, Refusal::kOrigin},
      {&open, {"/link", "127.0.0.1:8090", "", true}, Refusal::kOrigin},
      {&locked, {withToken, "192.168.1.5:8090", "", false}, Refusal::kNone},
      {&locked, {withToken, "10.0.0.2:8090", "", false}, Refusal::kNone},
      {&locked, {withToken, "phone-wall.example:8090", "", false}, Refusal::kHost},
      {&locked, {"/", "192.168.1.5:8090", "", false}, Refusal::kToken},
      {&locked, {"/?t=", "192.168.1.5:8090", "", false}, Refusal::kToken},
      {&locked, {"/?t=" + token.substr(1), "192.168.1.5:8090", "", false}, Refusal::kToken},
      {&locked, {"/?t=" + token + "0", "192.168.1.5:8090", "", false}, Refusal::kToken},
      {&locked, {"/touch.js?x=1&t=" + token, "192.168.1.5:8090", "", false}, Refusal::kNone},
      {&locked,
       {"/link" + withToken.substr(1), "192.168.1.5:8090", "http://192.168.1.5:8090", true},
       Refusal::kNone},
  };
  for (const auto& c : cases) {
    const GateRequest request{c.request.target, c.request.host, c.request.origin,
                              c.request.upgrade};
    EXPECT_EQ(c.gate->Check(request), c.want)
        << c.request.target << " Host " << c.request.host << " Origin " << c.request.origin;
  }
}

TEST(AccessTokenTest, RandomHexAndQueries) {
  std::string a, b, error;
  ASSERT_TRUE(MakeAccessToken(&a, &error)) << error;
  ASSERT_TRUE(MakeAccessToken(&b, &error)) << error;
  EXPECT_EQ(a.size(), 32u);  // 128 bits
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(TokenMatches(a, a));
  EXPECT_FALSE(TokenMatches(a, b));
  EXPECT_FALSE(TokenMatches("", a));
  // The name must match whole and stand in the query: tt is not t, a name without = gives an empty
  // value, and text in the path or after # does not count.
  EXPECT_EQ(QueryValue("/link?t=abc", "t"), "abc");
  EXPECT_EQ(QueryValue("/?x=1&t=abc&y=2", "t"), "abc");
  EXPECT_EQ(QueryValue("/?tt=abc", "t"), "");
  EXPECT_EQ(QueryValue("/?t", "t"), "");
  EXPECT_EQ(QueryValue("/t=abc", "t"), "");
  EXPECT_EQ(QueryValue("/?t=abc#t=def", "t"), "abc");
  // A QR code has at least 21 rows of modules, so even at two rows per text line it needs more
  // than ten lines.
  std::string qr = TerminalQrCode("http://192.168.1.5:8090/?t=" + a, false);
  EXPECT_GT(std::count(qr.begin(), qr.end(), '\n'), 10);
}

}  // namespace
}  // namespace touch
}  // namespace zamu
