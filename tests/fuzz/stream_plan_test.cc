// The delivery target's plans: what a peer sends and where the handler reads, including the
// bounds that keep an input fast.
#include "tests/fuzz/stream_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zamu {
namespace fuzz {
namespace {

const std::string kMarker("\x43\x43\x56\x00", 4);
const std::string kClose(1, '\0');  // the first byte: the peer closes

// A segment header: n with the repeat and hold bits.
std::string Header(uint16_t n, bool repeat = false, bool hold = false) {
  const uint16_t word = static_cast<uint16_t>(n | (repeat ? 0x8000 : 0) | (hold ? 0x4000 : 0));
  return {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

std::string Literal(const std::string& bytes, bool hold = false) {
  return Header(static_cast<uint16_t>(bytes.size()), false, hold) + bytes;
}

std::string Repeat(const std::string& pattern, int times) {
  return Header(static_cast<uint16_t>(times - 1), true) + static_cast<char>(pattern.size() - 1) +
         pattern;
}

struct Write {
  size_t size;
  bool readAfter;
  bool operator==(const Write& other) const {
    return size == other.size && readAfter == other.readAfter;
  }
};

struct Decoded {
  StreamEnding ending;
  std::string stream;
  std::vector<Write> writes;
};

Decoded Decode(const std::string& input) {
  StreamPlan plan;
  plan.segments.push_back({99, false});  // left from an earlier input: must go
  plan.stream = "stale";
  DecodeStreamPlan(reinterpret_cast<const uint8_t*>(input.data()), input.size(), plan);
  Decoded decoded{plan.ending, plan.stream, {}};
  for (const StreamSegment& segment : plan.segments) {
    decoded.writes.push_back({segment.size, segment.readAfter});
  }
  return decoded;
}

std::string Times(const std::string& bytes, size_t n) {
  std::string all;
  for (size_t i = 0; i < n; ++i) all += bytes;
  return all;
}

TEST(StreamPlan, EndingsSegmentsAndHeldWritesJoined) {
  struct Case {
    const char* name;
    std::string input;
    StreamEnding ending;
    std::string stream;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"empty input", "", StreamEnding::kClose, "", {}},
      {"ending only", "\x05", StreamEnding::kStayOpen, "", {}},
      {"literal cut at the input's end",
       "\x01" + Header(9) + "abc",
       StreamEnding::kReset,
       "abc",
       {{3, true}}},
      {"repeat", kClose + Repeat("xy", 3), StreamEnding::kClose, "xyxyxy", {{6, true}}},
      {"held writes join the next",
       kClose + Literal("ab", true) + Literal("c", true) + Literal("de"),
       StreamEnding::kClose,
       "abcde",
       {{5, true}}},
      {"a held write at the end stays held",
       kClose + Literal("ab") + Literal("cd", true),
       StreamEnding::kClose,
       "abcd",
       {{2, true}, {2, false}}},
  };
  for (const Case& c : cases) {
    const Decoded got = Decode(c.input);
    EXPECT_EQ(got.ending, c.ending) << c.name;
    EXPECT_EQ(got.stream, c.stream) << c.name;
    EXPECT_EQ(got.writes, c.writes) << c.name;
  }
}

TEST(StreamPlan, StreamEndsRightAfterTheLastEndMarkerAllowed) {
  // Empty markers repeated past the bound, in one segment.
  Decoded got = Decode(kClose + Repeat(kMarker, static_cast<int>(kMaxEndMarkers) + 5));
  EXPECT_EQ(got.stream, Times(kMarker, kMaxEndMarkers));
  EXPECT_EQ(got.writes, (std::vector<Write>{{4 * kMaxEndMarkers, true}}));

  // The bound reached by a marker split between two writes, after markers one byte apart: the
  // cut falls in the second write, and nothing after it is decoded.
  const std::string before = Times(kMarker + "z", kMaxEndMarkers - 1);
  got = Decode(kClose + Literal(before + "\x43\x43") +
               Literal(std::string("\x56\x00", 2) + "tail") + Literal("more"));
  EXPECT_EQ(got.stream, before + kMarker);
  EXPECT_EQ(got.writes, (std::vector<Write>{{before.size() + 2, true}, {2, true}}));

  // Bytes that only look like part of a marker count nothing.
  got = Decode(kClose + Repeat("\x43\x43\x56\x01\x43", 200));
  EXPECT_EQ(got.stream.size(), 1000u);
}

TEST(StreamPlan, WritesPastTheLastReadAreJoinedAndHeld) {
  std::string input = kClose;
  for (size_t i = 0; i < kMaxReads + 4; ++i) input += Literal("ab");
  const Decoded got = Decode(input);
  std::vector<Write> want(kMaxReads, {2, true});
  want.push_back({8, false});
  EXPECT_EQ(got.writes, want);
  EXPECT_EQ(got.stream, Times("ab", kMaxReads + 4));
}

TEST(StreamPlan, StreamStopsAtItsByteBound) {
  std::string input = kClose;
  for (int i = 0; i < 3; ++i) input += Repeat(std::string(256, 'a'), 256);  // 64 KiB each
  const Decoded got = Decode(input);
  EXPECT_EQ(got.stream.size(), kMaxStreamBytes);
  EXPECT_EQ(got.writes,
            (std::vector<Write>{{64 * 1024, true}, {kMaxStreamBytes - 64 * 1024, true}}));
}

}  // namespace
}  // namespace fuzz
}  // namespace zamu
