// The stream checker behind zamu-tracker check and dump: a table of streams and the reports
// they must get (verdict and offset of every frame, the fault's text and explanation, the
// warnings), each fed whole and byte by byte; then the pace figures and both report forms.
#include "tools/stream_check/stream_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "tests/support/json_reader.h"
#include "tools/stream_check/report_writers.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

// Keeps what the checker reports.
class Collector : public ReportSink {
 public:
  // Reports stay in the order they came, markers alone included, because CheckReports compares
  // them with the expected items by index.
  void Frame(const FrameReport& report) override { frames.push_back(report); }
  void Finish(const StreamSummary& s) override { summary = s; }
  std::vector<FrameReport> frames;
  StreamSummary summary;
};

// By default a blob sits in the middle of the 0 to 1 range with its other values zero, which
// raises no warning. Tests pass x or y outside that range when they want one.
BlobSample Blob(int32_t id, float x = 0.5f, float y = 0.5f) {
  return BlobSample{id, x, y, 0, 0, 0};
}

std::string Frame(std::vector<BlobSample> blobs) { return EncodeFrame(blobs); }

// Built with an explicit size because the marker, 43 43 56 00, ends in a zero byte that a plain C
// string conversion would drop.
const std::string kMarker(kFrameMarker, sizeof kFrameMarker);

// A frame of `blobs` with the end marker's bytes written at byte `at` of its samples.
std::string FrameWithMarkerAt(int blobs, size_t at) {
  std::vector<BlobSample> samples;
  // Ids run from 1 without repeats, so the planted marker is the one thing wrong with the frame.
  for (int i = 0; i < blobs; ++i) samples.push_back(Blob(i + 1));
  std::string frame = EncodeFrame(samples);
  // The 4 skips the frame's head. Four bytes replace four, so the length and the frame's own end
  // marker stay as they were, provided `at` is at most 24 * blobs - 4. For example, at = 24 + 8
  // lands on byte 36 of the frame: 8 bytes into sample 2, past its id and x, which is its y.
  frame.replace(4 + at, 4, kMarker);
  return frame;
}

// Frames that end in the wrong four bytes, enough of them to pass the receiver's limit.
std::string FramesWithWrongMarker() {
  std::string one = Frame({Blob(1), Blob(2)});
  // The length is given for the same reason as in kMarker: these bytes end in a zero too.
  one.replace(one.size() - 4, 4, std::string("\x56\x45\x56\x00", 4));
  // Whole frames of 56 bytes are added until the stream is longer than 8192: 146 make 8176, so the
  // loop stops at 147 frames and 8232 bytes.
  std::string stream;
  while (stream.size() <= 8192) stream += one;
  return stream;
}

// One expected report; the offset counts from the start of the stream, not from the previous
// frame.
struct Item {
  Verdict verdict;
  uint64_t offset;
};

// One row of the table: the bytes to feed, how the input ends, and all that the checker must then
// report. `end` matters as much as the bytes, since the same half frame is a fault when the peer
// closed and none when the check was stopped.
struct StreamCase {
  const char* name;
  std::string bytes;
  StreamEnd end;
  std::vector<Item> items;            // every report, in order
  const char* faultText;              // "" when no fault
  std::vector<std::string> details;   // each part of some detail line of the fault
  std::vector<std::string> warnings;  // "kind sample field" of every warning, in order
  int exitStatus;
  // Last and defaulted to 0, no limit, so that just the rows that test the limit need to give it.
  uint64_t frameLimit = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Joins a warning into one string, such as "marker-in-sample 2 y", so that a whole list can be
// compared at once. Samples count from 1.
std::string Describe(const Warning& w) {
  return std::string(WarningName(w.kind)) + " " + std::to_string(w.sample) + " " + w.field;
}

// Compares one run with its row. A failed ASSERT leaves this function but not the test that called
// it, so the other way of feeding is still checked.
void CheckReports(const StreamCase& c, const Collector& got) {
  // Must stop here on a mismatch: the loop below indexes both lists by the same i.
  ASSERT_EQ(got.frames.size(), c.items.size());
  for (size_t i = 0; i < c.items.size(); ++i) {
    // Names are compared instead of enum values so that a failure shows which verdict came.
    EXPECT_EQ(VerdictName(got.frames[i].verdict), std::string(VerdictName(c.items[i].verdict)))
        << "report " << i;
    EXPECT_EQ(got.frames[i].offset, c.items[i].offset) << "report " << i;
  }
  EXPECT_EQ(ExitStatusOf(got.summary), c.exitStatus);
  std::vector<std::string> warnings;
  for (const FrameReport& r : got.frames) {
    for (const Warning& w : r.warnings) warnings.push_back(Describe(w));
  }
  EXPECT_EQ(warnings, c.warnings);
  // An empty text means that no fault may be reported. The return keeps the lines below from
  // reading a fault that is not there.
  if (*c.faultText == '\0') {
    EXPECT_FALSE(got.summary.fault);
    return;
  }
  ASSERT_TRUE(got.summary.fault);
  EXPECT_EQ(got.summary.fault->text, c.faultText);
  // The newline between details makes each expected part match within a single line, not across
  // the join of two. The parts are substrings, so a row can leave out wording it does not care
  // about.
  std::string all;
  for (const std::string& d : got.summary.fault->details) all += d + "\n";
  for (const std::string& part : c.details) {
    EXPECT_NE(all.find(part), std::string::npos) << "no '" << part << "' in:\n" << all;
  }
}

class StreamCheckTest : public ::testing::TestWithParam<StreamCase> {};

// Runs each row twice against the same expectations, because the way the bytes are split over
// reads must not change a report. Byte by byte, every marker and every head arrives in pieces.
TEST_P(StreamCheckTest, ReportsEveryFrameAndExplainsTheFault) {
  const StreamCase& c = GetParam();
  for (bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
    Collector got;
    // A new checker and collector for each pass, so nothing carries over from the first to the
    // second.
    StreamChecker checker(&got, c.frameLimit);
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    if (bytewise) {
      // Here feeding stops once the checker is done, while the whole feed below also hands it the
      // bytes that follow. Both must report the same: in TheFrameLimitEndsTheCheck a broken third
      // frame follows the two allowed, and it must not show up either way.
      for (size_t i = 0; i < c.bytes.size() && !checker.Done(); ++i) {
        checker.Feed(data + i, 1, std::nullopt);
      }
    } else {
      checker.Feed(data, c.bytes.size(), std::nullopt);
    }
    // Needed even when the checker is already done: the summary reaches the collector through
    // Finish, and only the end given here settles what an unfinished frame at the tail means.
    checker.Finish(c.end, "end of the input");
    CheckReports(c, got);
  }
}

// The size is a 4-byte head, two samples of 24 bytes and a 4-byte marker. The rows rely on it:
// substr(4, 48) is the two samples alone, and a frame placed after this one starts at byte 56.
const std::string kTwoBlobs = Frame({Blob(1), Blob(2)});  // 56 bytes

// Offsets in the rows follow from the layout. In TheMarkerInsideASampleField the second frame
// starts at 56, so the planted marker is at 56 + 4 + 32 = 92 and the frame's own at 56 + 4 + 72 =
// 132; the cut leaves 32 sample bytes where count 3 needs 72. In AFrameOfExactlyTheLimit, 8188
// zeros and the marker make 8192 bytes, so the frame is still cut, and 8192 less head and marker
// gives the 8184 sample bytes of the fault text. Changing the sample size or the limit means
// recomputing these numbers.
INSTANTIATE_TEST_SUITE_P(
    Streams, StreamCheckTest,
    ::testing::Values(
        StreamCase{"GoodFrames",
                   kTwoBlobs + Frame({}) + kTwoBlobs,
                   StreamEnd::kPeerClosed,
                   {{Verdict::kGood, 0}, {Verdict::kGood, 56}, {Verdict::kGood, 64}},
                   "",
                   {},
                   {},
                   0},
        StreamCase{"MarkersAloneAreSkipped",
                   kMarker + kTwoBlobs + kMarker + kMarker,
                   StreamEnd::kPeerClosed,
                   {{Verdict::kMarkerAlone, 0},
                    {Verdict::kGood, 4},
                    {Verdict::kMarkerAlone, 60},
                    {Verdict::kMarkerAlone, 64}},
                   "",
                   {},
                   {},
                   0},
        StreamCase{"CountAboveTheSamples",
                   kTwoBlobs + EncodeRawFrame(3, kTwoBlobs.substr(4, 48)),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kGood, 0}, {Verdict::kCountMismatch, 56}},
                   "count 3 but 48 sample bytes",
                   {"the samples run short: 48 bytes are 2 whole samples, count 3 needs 72 bytes",
                    "set the count byte to the number of samples"},
                   {},
                   1},
        StreamCase{"CountBelowTheSamples",
                   EncodeRawFrame(1, kTwoBlobs.substr(4, 48)),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 1 but 48 sample bytes",
                   {"the samples run long: 48 bytes are 2 whole samples, count 1 needs 24 bytes, "
                    "24 bytes fewer",
                    "where count 1 puts the end marker (byte 28) are the bytes 02 00 00 00"},
                   {},
                   1},
        StreamCase{"APartSample",
                   EncodeRawFrame(2, kTwoBlobs.substr(4, 47)),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 2 but 47 sample bytes",
                   {"47 bytes are 1 whole sample and 23 bytes", "a sample is 24 bytes"},
                   {},
                   1},
        StreamCase{"ABodyShorterThanItsHead",
                   std::string("\x02\x00", 2) + kMarker,
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 2 but only 2 bytes before the end marker",
                   {"the frame has 2 bytes before its end marker, fewer than its 4-byte head"},
                   {},
                   1},
        StreamCase{"ABigEndianCount",
                   std::string("\x00\x00\x00\x02", 4) + kTwoBlobs.substr(4, 48) + kMarker,
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 0 but 48 sample bytes",
                   {"bytes 1 to 3 of the frame are 00 00 02", "a big-endian 2"},
                   {},
                   1},
        // The receiver cuts at the marker inside sample 2's y; the frame's own marker follows.
        StreamCase{"TheMarkerInsideASampleField",
                   kTwoBlobs + FrameWithMarkerAt(3, 24 + 8),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kGood, 0}, {Verdict::kCountMismatch, 56}},
                   "count 3 but 32 sample bytes",
                   {"the bytes 43 43 56 00 came at byte 92, inside sample 2 (y); the frame's own "
                    "end marker follows at byte 132, where count 3 puts it"},
                   {"marker-in-sample 2 y"},
                   1},
        StreamCase{"TheMarkerAcrossTwoFields",
                   FrameWithMarkerAt(1, 6),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 1 but 6 sample bytes",
                   {"inside sample 1 (x, y)"},
                   {"marker-in-sample 1 x, y"},
                   1},
        StreamCase{"NoMarkerAtAll",
                   std::string(8193, '\x55'),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kNoMarker, 0}},
                   "no end marker within 8192 bytes",
                   {"all 8193 bytes from byte 0 are 55"},
                   {},
                   1},
        // 8192 bytes with the marker are still taken (and fail the size check); 8193 are not.
        StreamCase{"AFrameOfExactlyTheLimit",
                   std::string(8188, '\0') + kMarker,
                   StreamEnd::kPeerClosed,
                   {{Verdict::kCountMismatch, 0}},
                   "count 0 but 8184 sample bytes",
                   {"a frame holds at most 255 samples"},
                   {},
                   1},
        StreamCase{"FramesEndingInTheWrongBytes",
                   FramesWithWrongMarker(),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kNoMarker, 0}},
                   "no end marker within 8192 bytes",
                   {"where count 2 puts the end marker (byte 52) are the bytes 56 45 56 00, not "
                    "43 43 56 00"},
                   {},
                   1},
        StreamCase{"TheTrackerClosedMidFrame",
                   kTwoBlobs + kTwoBlobs.substr(0, 30),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kGood, 0}, {Verdict::kClosedMidFrame, 56}},
                   "the connection closed mid-frame",
                   {"30 bytes of the frame came; count 2 makes it 56 bytes"},
                   {},
                   1},
        StreamCase{"AFileEndedMidFrame",
                   kTwoBlobs.substr(0, 10),
                   StreamEnd::kInputEnded,
                   {{Verdict::kClosedMidFrame, 0}},
                   "the input ended mid-frame",
                   {},
                   {},
                   1},
        // The check itself stopped: the frame still arriving is no fault.
        StreamCase{"StoppedMidFrame",
                   kTwoBlobs + kTwoBlobs.substr(0, 30),
                   StreamEnd::kStopped,
                   {{Verdict::kGood, 0}},
                   "",
                   {},
                   {},
                   0},
        StreamCase{"ValuesScriptsChokeOn",
                   Frame({BlobSample{4, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0,
                                     std::numeric_limits<float>::infinity(), 0},
                          BlobSample{5, 1.5f, -0.25f, 0, 0, 0}, Blob(4)}),
                   StreamEnd::kPeerClosed,
                   {{Verdict::kGood, 0}},
                   "",
                   {},
                   {"not-finite 1 x", "not-finite 1 dy", "outside-unit 2 x", "outside-unit 2 y",
                    "repeated-id 3 id"},
                   0},
        StreamCase{"TheFrameLimitEndsTheCheck",
                   kTwoBlobs + kTwoBlobs + EncodeRawFrame(9, ""),
                   StreamEnd::kStopped,
                   {{Verdict::kGood, 0}, {Verdict::kGood, 56}},
                   "",
                   {},
                   {},
                   0,
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

// The first frame gives three warnings: a NaN x, which is not reported as outside the range as
// well, a y of 1.25, and id 7 used twice. The second has the marker written over the x of sample
// 1, so it is both a fault and the source of the fourth warning.
TEST(StreamCheck, WarningTextsNameTheSampleAndTheValue) {
  Collector got;
  StreamChecker checker(&got, 0);
  std::string bytes =
      Frame({BlobSample{7, std::numeric_limits<float>::quiet_NaN(), 1.25f, 0, 0, 0}, Blob(7)}) +
      FrameWithMarkerAt(2, 4);
  checker.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), std::nullopt);
  checker.Finish(StreamEnd::kPeerClosed, "end");
  ASSERT_EQ(got.frames.size(), 2u);
  std::vector<std::string> texts;
  for (const FrameReport& r : got.frames) {
    for (const Warning& w : r.warnings) texts.push_back(w.text);
  }
  // Checked with ASSERT because the lines below index up to texts[3].
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "sample 1 (id 7): x is NaN");
  EXPECT_EQ(texts[1], "sample 1 (id 7): y is 1.25, outside 0 to 1");
  EXPECT_EQ(texts[2], "id 7 on samples 1 and 2: a script keying blobs by id sees one of them");
  // rfind from position 0 tests that the text starts this way; what follows in it is left open.
  EXPECT_EQ(texts[3].rfind("sample 1 (id 1): its x holds the end marker's bytes 43 43 56 00", 0),
            0u)
      << texts[3];
  EXPECT_EQ(got.summary.warnings[static_cast<int>(WarningKind::kMarkerInSample)], 1u);
}

// Feeds frames with made-up arrival times, so the figures can be worked out by hand and the test
// does not depend on a real clock.
TEST(StreamCheck, RateAndGapsFromArrivalTimes) {
  Collector got;
  StreamChecker checker(&got, 0);
  // 101 frames of 56 bytes every 10 ms, but one gap of 50 ms; two frames share one read.
  double t = 0;
  for (int i = 0; i <= 100; ++i) {
    // The first pass sets t to 0.01, the first arrival. After the loop t is 100 * 0.01 + 0.05 =
    // 1.05, and the 101 frames have 99 gaps of 10 ms and one of 50 ms.
    t += i == 50 ? 0.05 : 0.01;
    checker.Feed(reinterpret_cast<const uint8_t*>(kTwoBlobs.data()), kTwoBlobs.size(), t);
  }
  std::string two = kTwoBlobs + kTwoBlobs;
  // Both frames get the time 1.06, which adds a gap of 10 ms and one of zero: 103 frames and 102
  // gaps in all.
  checker.Feed(reinterpret_cast<const uint8_t*>(two.data()), two.size(), t + 0.01);
  const StreamSummary& s = checker.Finish(StreamEnd::kStopped, "stopped");
  EXPECT_EQ(s.frames, 103u);
  ASSERT_TRUE(s.gaps);
  // Percentiles within the histogram's 0.5 %; the largest gap exact.
  EXPECT_NEAR(s.gaps->median, 0.01, 0.01 * 0.005);
  EXPECT_NEAR(s.gaps->p99, 0.01, 0.01 * 0.005);  // only 1 of the 102 gaps is above
  // The tolerance is far tighter than for the percentiles, so a maximum taken from a histogram
  // bucket would fail.
  EXPECT_NEAR(s.gaps->max, 0.05, 1e-9);
  // The last read came at 1.05 + 0.01 = 1.06 and the first at 0.01, which leaves 1.05 s.
  const double span = 1.06 - 0.01;  // from the first frame to the last
  ASSERT_TRUE(s.framesPerSecond);
  // The rate counts the 102 intervals, not the 103 frames, since the first frame only starts the
  // span: 102 / 1.05 is about 97.1 frames a second. The byte rate leaves out the first frame's 56
  // bytes in the same way.
  EXPECT_NEAR(*s.framesPerSecond, 102 / span, 1e-6);
  EXPECT_NEAR(*s.bytesPerSecond, 102 * 56 / span, 1e-6);
  EXPECT_EQ(s.maxBlobs, 2);
}

// With no arrival time on the feed, the rate and the gaps must stay unset instead of being
// reported as zero, even though two frames came.
TEST(StreamCheck, NoTimesNoRate) {
  Collector got;
  StreamChecker checker(&got, 0);
  std::string bytes = kTwoBlobs + kTwoBlobs;
  checker.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), std::nullopt);
  const StreamSummary& s = checker.Finish(StreamEnd::kInputEnded, "end of the input");
  EXPECT_FALSE(s.timed);
  EXPECT_FALSE(s.gaps);
  EXPECT_FALSE(s.framesPerSecond);
}

// Runs a whole check into a string. The text is taken after Finish, because the summary, end and
// verdict lines depend on how the input ended.
std::string TextReport(const std::string& bytes, StreamEnd end) {
  std::ostringstream out;
  TextReportWriter writer(out);
  StreamChecker checker(&writer, 0);
  checker.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), std::nullopt);
  checker.Finish(end, "end of the input");
  return out.str();
}

// A marker alone or a warning breaks a run of good frames. The pieces are 56, 32, 4, 56, 32 and 56
// bytes long, so they start at 0, 56, 88, 92, 148 and 180 and end at 236. Frames 1 and 2 share a
// line, the marker at 88 keeps frame 3 off it, and frame 4 stands alone for its warning. The
// marker gets no frame number. The mean covers good frames only: 2 + 1 + 2 + 1 = 6 blobs over 4
// frames is 1.5.
TEST(StreamCheckText, RunsOfGoodFramesShareALineAndTheFaultIsExplained) {
  const std::string bytes = kTwoBlobs + Frame({Blob(1)}) + kMarker + kTwoBlobs +
                            Frame({Blob(3, 2.0f)}) + EncodeRawFrame(3, kTwoBlobs.substr(4, 48));
  EXPECT_EQ(TextReport(bytes, StreamEnd::kPeerClosed),
            "frames 1-2 at bytes 0-87: good, 1 to 2 blobs\n"
            "at byte 88: end marker alone: skipped, no event\n"
            "frame 3 at byte 92: good, 2 blobs\n"
            "frame 4 at byte 148: good, 1 blob\n"
            "  warning: sample 1 (id 3): x is 2, outside 0 to 1\n"
            "frame 5 at byte 180: count 3 but 48 sample bytes\n"
            "  the samples run short: 48 bytes are 2 whole samples, count 3 needs 72 bytes, 24 "
            "bytes more\n"
            "  set the count byte to the number of samples in the frame\n"
            "  the module queues no event for this frame and closes the connection (CMD 2)\n"
            "summary: 4 good frames (6 blobs, per frame mean 1.5 and max 2), 1 marker alone, "
            "236 bytes\n"
            "rate: not measured (the input has no arrival times)\n"
            "warnings: 1 outside-unit\n"
            "end: the module closes the connection at byte 235, in frame 5\n"
            "verdict: fault: frame 5 at byte 180: count 3 but 48 sample bytes\n");
}

// Each frame is 32 bytes and has one warning. Once ten are shown, later warnings no longer break a
// run, so frames 11 to 15 share a line from byte 10 * 32 = 320 to 15 * 32 - 1 = 479.
TEST(StreamCheckText, WarningsOfAKindAreShownTenTimesThenCounted) {
  std::string bytes;
  for (int i = 0; i < 15; ++i) bytes += Frame({Blob(1, -1.0f)});
  const std::string text = TextReport(bytes, StreamEnd::kStopped);
  size_t shown = 0;
  // The colon is part of the search so that "warnings", as in the summary and verdict lines, is
  // not counted.
  for (size_t at = text.find("warning:"); at != std::string::npos;
       at = text.find("warning:", at + 1)) {
    ++shown;
  }
  EXPECT_EQ(shown, 10u) << text;
  EXPECT_NE(text.find("(further outside-unit warnings are counted in the summary only)\n"
                      "frames 11-15 at bytes 320-479: good, 1 blob\n"),
            std::string::npos)
      << text;
  // The verdict still counts all 15, and warnings alone do not make a fault.
  EXPECT_NE(text.find("verdict: no fault, 15 warnings\n"), std::string::npos) << text;
}

// Twelve markers use up the lines shown for them, so those between the later frames no longer
// split the run.
TEST(StreamCheckText, MarkersAloneBeyondTheShownOnesKeepARunTogether) {
  std::string bytes;
  for (int i = 0; i < 12; ++i) bytes += kMarker;
  // The run starts after the 12 * 4 = 48 bytes of markers and covers 5 * 36 = 180 more, so it ends
  // at byte 227; that takes in the marker after the last frame. The summary counts 12 + 5 = 17
  // markers.
  for (int i = 0; i < 5; ++i) bytes += Frame({Blob(1)}) + kMarker;  // 32 + 4 bytes each
  const std::string text = TextReport(bytes, StreamEnd::kStopped);
  EXPECT_NE(text.find("(further markers alone are counted in the summary only)\n"
                      "frames 1-5 at bytes 48-227: good, 1 blob\n"
                      "summary: 5 good frames"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(", 17 markers alone, "), std::string::npos) << text;
}

// The stream holds a marker, a good frame at byte 4 and, at byte 60, a frame cut inside sample 1.
// With the summary that makes four objects.
TEST(StreamCheckJson, OneObjectPerFrameThenTheSummary) {
  std::ostringstream out;
  JsonReportWriter writer(out);
  StreamChecker checker(&writer, 0);
  const std::string bytes = kMarker + kTwoBlobs + FrameWithMarkerAt(1, 4);
  // Passing a time is what puts the "time" key into the objects checked below.
  checker.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0.5);
  checker.Finish(StreamEnd::kPeerClosed, "end");
  std::vector<Json> lines;
  std::istringstream in(out.str());
  // Each line must parse by itself, so a reader can take the report one line at a time.
  for (std::string line; std::getline(in, line);) {
    Json value;
    ASSERT_TRUE(ParseJson(line, &value)) << line;
    lines.push_back(std::move(value));
  }
  ASSERT_EQ(lines.size(), 4u) << out.str();
  // A marker alone has no "frame" key because it takes no frame number.
  EXPECT_EQ(lines[0].Keys(),
            (std::vector<std::string>{"offset", "bytes", "verdict", "time", "text"}));
  EXPECT_EQ(lines[1].Keys(),
            (std::vector<std::string>{"frame", "offset", "bytes", "verdict", "count", "time"}));
  EXPECT_EQ(lines[1].Find("offset")->number, 4);
  const Json& fault = lines[2];
  EXPECT_EQ(fault.Find("verdict")->text, "count-mismatch");
  // The marker was planted 4 bytes into the samples, over x, so only the 4 bytes of the id come
  // before the cut.
  EXPECT_EQ(fault.Find("sampleBytes")->number, 4);
  ASSERT_NE(fault.Find("warnings"), nullptr);
  EXPECT_EQ(fault.Find("warnings")->elements.at(0).Find("kind")->text, "marker-in-sample");
  EXPECT_EQ(fault.Find("warnings")->elements.at(0).Find("field")->text, "x");
  const Json* summary = lines[3].Find("summary");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->Find("frames")->number, 1);
  // The fault is in frame 2, not 3: the leading marker is not numbered. "frames" above is 1
  // because it counts good frames only.
  EXPECT_EQ(summary->Find("fault")->Find("frame")->number, 2);
  EXPECT_EQ(lines[3].Find("verdict")->text, "fault");
  EXPECT_EQ(lines[3].Find("exit")->number, 1);
}

}  // namespace
}  // namespace zamu
