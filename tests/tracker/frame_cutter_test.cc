// The run-based cut against the one-byte-at-a-time model: for a table of streams cut at every
// two-piece point and byte by byte, and for random streams cut at random, the same frames,
// markers and close at the same stream offsets. Plus the marker search itself.
#include "tracker/frame_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/reference_cut.h"
#include "tests/tracker/tracker_test_util.h"
#include "tools/tracker_server/frame_builder.h"
#include "tracker/end_marker_search.h"

namespace zamu {
namespace {

using testing_util::Samples;

// The length is passed explicitly because the marker, 43 43 56 00, ends in a zero byte that a
// C-string constructor would drop.
const std::string kMarker(kFrameMarker, sizeof kFrameMarker);

std::string Bytes(size_t n, char c) { return std::string(n, c); }

struct StreamCase {
  const char* name;
  std::string stream;
};

// Makes a failing case print as its name instead of a dump of a stream that can run to thousands
// of bytes.
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

std::vector<StreamCase> StreamCases() {
  // Only byte 0 of the header is the count. Bytes 1 and 3 are made nonzero here, and the frame
  // must still be taken as one of 2 samples.
  std::string dirtyHeader = EncodeFrame(Samples(2, 1));
  dirtyHeader[1] = '\xFF';
  dirtyHeader[3] = '\x43';
  // Stored little-endian, this id is 43 43 56 00, the marker itself, so a frame that holds it ends
  // inside its samples.
  const BlobSample markerId{0x00564343, 1, 2, 3, 4, 5};
  // Skips the 4 header bytes and takes 47 of the 48 sample bytes, one short of what a count of 2
  // calls for.
  std::string samples47 = EncodeFrame(Samples(2, 2)).substr(4, 47);
  // A body of 8188 bytes ends with a marker at the 8192nd byte: still taken, then rejected.
  std::string limitFrame = Bytes(8188, '\x01') + kMarker;
  // Names become test name suffixes, so each must be unique and made of letters and digits. The
  // limit cases sit on either side of 8192 bytes: 8192 are held, the 8193rd closes. With 8190
  // bytes before a marker, its first two bytes still fit and its third is the one that passes the
  // limit.
  return {
      {"GoodFramesAndMarkers", EncodeFrame({}) + kMarker + EncodeFrame(Samples(1, 3)) + kMarker +
                                   kMarker + EncodeFrame(Samples(255, 4)) + dirtyHeader +
                                   EncodeFrame(Samples(3, 5))},
      {"MarkerAtTheStart", kMarker + EncodeFrame(Samples(1, 6))},
      // Near-markers around and inside frames: 43 43 43 56 00, 43 43 56 43 43 56 00, 56 ...
      {"NearMarkers", std::string("\x00\x43\x43\x43\x56\x00", 6) +
                          std::string("\x43\x43\x56\x43\x43\x56\x00", 7) +
                          EncodeRawFrame(1, Bytes(24, '\x56')) +
                          EncodeRawFrame(1, Bytes(12, '\x43') + Bytes(12, '\x56'))},
      {"UnfinishedFrame", EncodeFrame(Samples(4, 7)) + EncodeFrame(Samples(9, 8)).substr(0, 100)},
      {"UnfinishedMarker", EncodeFrame(Samples(1, 9)) + std::string("\x43\x43\x56", 3)},
      {"FortySevenSampleBytes", EncodeFrame(Samples(1, 10)) + EncodeRawFrame(2, samples47)},
      {"FortyNineSampleBytes", EncodeRawFrame(2, samples47 + "xy") + EncodeFrame({})},
      {"BodyOfOneByte", EncodeFrame({}) + "\x07" + kMarker + EncodeFrame({})},
      {"BodyOfThreeBytes", std::string("\x00\x00\x00", 3) + kMarker},
      {"MarkerInsideSamples", EncodeFrame({markerId, markerId})},
      {"LimitKept", Bytes(8192, '\x05')},
      {"LimitPassed", EncodeFrame(Samples(1, 11)) + Bytes(8193, '\x05')},
      {"LimitPassedInsideAMarker", Bytes(8190, '\x05') + kMarker},
      {"MarkerAtTheLimit", EncodeFrame(Samples(2, 12)) + limitFrame + EncodeFrame({})},
      {"AllNearMarkerBytes", Bytes(9000, '\x56')},
      {"LongAfterFrames", EncodeFrame(Samples(255, 13)) + EncodeFrame(Samples(255, 14)) +
                              Bytes(8192, '\x43') + "\x43"},
  };
}

class FrameCutterVsModel : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FrameCutterVsModel, EveryTwoPieceCutAndByteByByteMatchTheModel) {
  const std::string& stream = GetParam().stream;
  const std::vector<CutRecord> expected = ModelCut(stream);
  // The bound is inclusive: a cut at 0 or at the very end leaves the whole stream in one piece,
  // the case with no seam at all.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    ASSERT_EQ(expected, RunCut(stream, {cut})) << "cut at " << cut;
  }
  EXPECT_EQ(expected, RunCut(stream, std::vector<size_t>(stream.size(), 1)));
}

TEST_P(FrameCutterVsModel, RefusedFrameClosesAtItsMarkerAsInTheModel) {
  const std::string& stream = GetParam().stream;
  for (int refuse = 0; refuse < 2; ++refuse) {
    const std::vector<CutRecord> expected = ModelCut(stream, refuse);
    // Tries each cut up to 64, then strides that widen with the position: 2 from 64, 3 from about
    // 128, 101 around 6400. This keeps the long streams affordable while the first frames are
    // still cut densely.
    for (size_t cut = 0; cut <= stream.size(); cut += 1 + cut / 64) {
      ASSERT_EQ(expected, RunCut(stream, {cut}, refuse)) << "cut at " << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameCutterVsModel, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutterModel, ReportsOffsetsAndReasons) {
  using K = CutRecord::Kind;
  const std::string one = EncodeFrame(Samples(1, 1));  // 32 bytes
  // The empty marker takes offsets 0 to 3 and the good frame 4 to 35, so the bad frame starts at
  // 36. Its count of 2 calls for 48 sample bytes and it has 47.
  const std::string stream = kMarker + one + EncodeRawFrame(2, Bytes(47, '\x01'));
  const std::vector<CutRecord> got = ModelCut(stream);
  ASSERT_EQ(3u, got.size());  // closed: no open record
  EXPECT_EQ(K::kEmptyMarker, got[0].kind);
  EXPECT_EQ(0, got[0].offset);
  EXPECT_EQ(K::kFrame, got[1].kind);
  EXPECT_EQ(4, got[1].offset);
  EXPECT_EQ(1, got[1].count);
  EXPECT_EQ(one.substr(4, 24), got[1].samples);
  EXPECT_EQ(K::kClose, got[2].kind);
  EXPECT_EQ(StreamFault::kSizeMismatch, got[2].fault);
  EXPECT_EQ(36, got[2].frameOffset);
  EXPECT_EQ(36 + 4 + 47 + 3, got[2].offset);  // the marker's last byte
  EXPECT_EQ(2, got[2].count);
  // Header and samples only; the marker's four bytes are not counted.
  EXPECT_EQ(4 + 47, got[2].frameBytes);

  const std::vector<CutRecord> kept = ModelCut(one + Bytes(8192, '\x01'));
  ASSERT_EQ(2u, kept.size());
  EXPECT_EQ(K::kOpen, kept[1].kind);
  // In an open record this field is the number of bytes held, not a stream position: the
  // unfinished frame starts at 32.
  EXPECT_EQ(8192, kept[1].offset);

  const std::vector<CutRecord> overlong = ModelCut(one + Bytes(8193, '\x01'));
  ASSERT_EQ(2u, overlong.size());
  EXPECT_EQ(K::kClose, overlong[1].kind);
  EXPECT_EQ(StreamFault::kOverlong, overlong[1].fault);
  EXPECT_EQ(32 + 8192, overlong[1].offset);  // the 8193rd byte of the frame
}

// Streams of frames, markers, near-markers, faults and long runs, with bytes biased towards
// the marker's own.
std::string RandomStream(std::mt19937& rng) {
  // Gives 0 to n - 1. Everything random is drawn from the one seeded generator, so a failing
  // stream comes back on the next run.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto byte = [&]() -> char {
    switch (pick(8)) {
      case 0:
        return '\x43';
      case 1:
        return '\x56';
      case 2:
        return '\x00';
      default:
        return static_cast<char>(rng());
    }
  };
  std::string stream;
  const int pieces = 1 + pick(40);
  for (int i = 0; i < pieces; ++i) {
    switch (pick(12)) {
      case 0:
        stream += kMarker;
        break;
      case 1:
        // One to three bytes, never the whole marker. What follows may still complete it: 43 43 56
        // and then a frame whose count is 0 form a real marker.
        stream += kMarker.substr(0, 1 + pick(3));
        break;
      case 2:
        stream.push_back(byte());
        break;
      case 3: {  // a frame of the wrong size, now and then
        // The count is 0 to 3 and the size 0 to 79, so the frame is well formed only when they
        // happen to agree, as with 2 and 48.
        if (pick(4) == 0)
          stream += EncodeRawFrame(static_cast<unsigned char>(pick(4)), Bytes(pick(80), '\x01'));
        break;
      }
      case 4: {
        // From 8180 to 8199 bytes, on both sides of the limit. Kept rare because a run that closes
        // the stream leaves the later pieces without effect.
        if (pick(20) == 0) stream += Bytes(8180 + pick(20), '\x02');
        break;
      }
      default: {
        const int count = pick(4) == 0 ? pick(256) : pick(30);
        std::string body(4 + 24 * count, '\0');
        body[0] = static_cast<char>(count);
        // Starts at 1 to leave the count alone, so the three other header bytes are random too.
        for (size_t b = 1; b < body.size(); ++b) body[b] = byte();
        // The marker only where it belongs: a body that holds one would end early.
        if (FindEndMarker(reinterpret_cast<const uint8_t*>(body.data()),
                          reinterpret_cast<const uint8_t*>(body.data() + body.size())) == nullptr ||
            pick(3) == 0) {
          // A body that happens to contain a marker is still let in one time in three, so that
          // early ends are tested as well.
          stream += body + kMarker;
        }
      }
    }
  }
  return stream;
}

TEST(FrameCutterVsModelRandom, RandomStreamsWithRandomCutsMatchTheModel) {
  std::mt19937 rng(20261218);
  for (int s = 0; s < 400; ++s) {
    const std::string stream = RandomStream(rng);
    const std::vector<CutRecord> expected = ModelCut(stream);
    for (int cutting = 0; cutting < 12; ++cutting) {
      std::vector<size_t> runs;
      // Three scales of run: up to 8 bytes splits markers and headers, up to 200 splits samples
      // and frames, and up to 9000 often passes many frames at once.
      const size_t most = cutting % 3 == 0 ? 8 : (cutting % 3 == 1 ? 200 : 9000);
      for (size_t at = 0; at < stream.size();) {
        // The 1 added keeps a run from being empty, so the loop moves on each time. The last run
        // may reach past the end of the stream.
        runs.push_back(1 + rng() % most);
        at += runs.back();
      }
      ASSERT_EQ(expected, RunCut(stream, runs)) << "stream " << s << ", cutting " << cutting;
    }
  }
}

// Outside the bytes of the unfinished frame the buffer's storage stays zero, whatever was cut.
TEST(FrameCutter, StorageStaysZeroOutsideTheHeldFrame) {
  std::mt19937 rng(7);
  for (int s = 0; s < 100; ++s) {
    const std::string stream = RandomStream(rng);
    BUFFER_BASIC buffer;
    buffer.Reserve(FrameCutter::kMaxFrameBytes);
    FrameCutter cutter(buffer);
    CutRecorder recorder;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(stream.data());
    for (size_t at = 0; at < stream.size();) {
      const size_t run = std::min<size_t>(1 + rng() % 300, stream.size() - at);
      const bool open = cutter.Consume(data + at, static_cast<int32_t>(run), recorder);
      at += run;
      // The held frame starts at the front of the storage after each call, so everything from the
      // write position to the capacity must be zero.
      ASSERT_EQ(0, buffer.GetReadPos());
      ASSERT_TRUE(std::all_of(buffer.GetData() + buffer.GetWritePos(),
                              buffer.GetData() + buffer.GetCapacity(),
                              [](uint8_t b) { return b == 0; }))
          << "stream " << s << " after " << at << " bytes";
      if (!open) {
        // With the write position at 0, the check above has just covered the entire storage: a
        // close wipes the frame it was holding.
        EXPECT_EQ(0, buffer.GetWritePos());
        EXPECT_FALSE(cutter.Consume(data, 1, recorder));  // closed stays closed
        break;
      }
      // While the stream is open, the offset counts every byte given so far, whether it was cut
      // into a frame or is still held.
      EXPECT_EQ(static_cast<int64_t>(at), cutter.offset());
    }
  }
}

// The plain search the real ones are judged by. Comparing the distance left with 4 handles short
// and empty ranges without forming a pointer past the end.
const uint8_t* NaiveFind(const uint8_t* begin, const uint8_t* end) {
  for (const uint8_t* p = begin; end - p >= 4; ++p) {
    if (std::equal(p, p + 4, kEndMarker)) return p;
  }
  return nullptr;
}

// Every start and length over text thick with near-markers, with and without a marker planted.
TEST(EndMarkerSearch, FindsTheFirstMarkerAtEveryAlignmentAndLength) {
  std::mt19937 rng(3);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> text(96);
    // Drawing just from the marker's four bytes makes partial matches frequent, which is where a
    // search that skips ahead could step over a real one.
    for (uint8_t& b : text) b = kEndMarker[rng() % 4];
    if (round % 2 == 0) {
      // Positions 0 to 92, so a planted marker can also end on the last of the 96 bytes.
      const size_t at = rng() % (text.size() - 3);
      std::copy(kEndMarker, kEndMarker + 4, text.begin() + static_cast<ptrdiff_t>(at));
    }
    for (size_t begin = 0; begin < 20; ++begin) {
      // Begins with the empty range. Ends that fall inside a marker matter most: one whose last
      // byte lies outside the range must not be reported.
      for (size_t end = begin; end <= text.size(); ++end) {
        const uint8_t* b = text.data() + begin;
        const uint8_t* e = text.data() + end;
        const uint8_t* want = NaiveFind(b, e);
        ASSERT_EQ(want, FindEndMarker(b, e)) << begin << ".." << end;
        ASSERT_EQ(want, FindEndMarkerPortable(b, e)) << begin << ".." << end;
      }
    }
  }
}

}  // namespace
}  // namespace zamu
