// zamu-tracker check and dump through the command line: every fault serve can inject is found
// and named with its frame and byte, a good stream passes, a recording and raw bytes on
// standard input get the same report, and the exit status says which.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/json_reader.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs check to its end and returns its output. The 60 seconds are an outer limit: a test is meant
// to end sooner, by a fault, by --frames or by a lost reader. Extra options go after the common
// ones.
ProgramResult Check(const std::string& address, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"check", address, "--seconds", "60"};
  args.insert(args.end(), options.begin(), options.end());
  return RunProgram(kZamuTracker, args, kPatience);
}

struct ServeFault {
  const char* kind;
  const char* verdict;   // the fault's line in the report, after "frame 3 at byte 160: "
  const char* explains;  // part of its explanation
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ServeFault; failures then name the kind instead of dumping the struct's bytes.
void PrintTo(const ServeFault& c, std::ostream* os) { *os << c.kind; }

class CheckServeFaultTest : public ::testing::TestWithParam<ServeFault> {};

// Two good frames of 3 blobs (80 bytes each), then the fault at byte 160.
TEST_P(CheckServeFaultTest, FindsTheFaultAtItsFrameAndByte) {
  const ServeFault& c = GetParam();
  ZamuTrackerProcess tracker;
  // Port 0 has the system pick a free port, so tests running side by side don't collide. A frame
  // is a 4-byte count, 24 bytes per blob and a 4-byte end marker: 8 + 3 * 24 = 80 bytes.
  ASSERT_TRUE(tracker.Start({"serve", "--fault", c.kind, "--good-frames", "2", "--blobs", "3",
                             "--fps", "200", "--port", "0"}));
  ProgramResult r = Check(tracker.address());
  // The exit code means something only if the program ended by itself, so this stops the test
  // first.
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "frames 1-2 at bytes 0-159: good, 3 blobs\n")) << r.out;
  EXPECT_TRUE(Has(r.out, std::string("frame 3 at byte 160: ") + c.verdict + "\n")) << r.out;
  EXPECT_TRUE(Has(r.out, c.explains)) << r.out;
  // The closing verdict repeats the place and the fault, so a reader of the last line alone learns
  // both.
  EXPECT_TRUE(Has(r.out, std::string("verdict: fault: frame 3 at byte 160: ") + c.verdict + "\n"))
      << r.out;
}

// The figures follow from 24 bytes per sample: 72 bytes hold 3, while a count of 4 needs 96. In
// marker-in-samples the frame seems to end after 4 sample bytes, because the marker's bytes stand
// in x, right behind the 4-byte id. In no-marker the report covers 8193 bytes, one past the limit
// of 8192.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckServeFaultTest,
    ::testing::Values(
        ServeFault{"count-mismatch", "count 4 but 72 sample bytes",
                   "the samples run short: 72 bytes are 3 whole samples, count 4 needs 96 bytes"},
        ServeFault{"no-marker", "no end marker within 8192 bytes",
                   "all 8193 bytes from byte 160 are 55"},
        ServeFault{"marker-in-samples", "count 3 but 4 sample bytes",
                   "its x holds the end marker's bytes 43 43 56 00"},
        ServeFault{"cut-off", "the connection closed mid-frame",
                   "40 bytes of the frame came; count 3 makes it 80 bytes"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so no-marker
      // becomes no_marker.
      std::string name = info.param.kind;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(ZamuTrackerCheck, AGoodStreamPassesWithItsRate) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--blobs", "4", "--fps", "500", "--port", "0"}));
  ProgramResult r = Check(tracker.address(), {"--frames", "40"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // A frame of 4 blobs is 8 + 4 * 24 = 104 bytes, and 40 of them are 4160, so the last byte is
  // 4159.
  EXPECT_TRUE(Has(r.out, "frames 1-40 at bytes 0-4159: good, 4 blobs\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "summary: 40 good frames (160 blobs, per frame mean 4.0 and max 4)"))
      << r.out;
  // Only the presence of the rate and the gaps is checked, as their figures depend on the
  // machine's timing.
  EXPECT_TRUE(Has(r.out, "rate: ")) << r.out;
  EXPECT_TRUE(Has(r.out, "gaps between frames: median ")) << r.out;
  EXPECT_TRUE(Has(r.out, "end: 40 frames checked (--frames)\nverdict: no fault\n")) << r.out;
}

TEST(ZamuTrackerCheck, JsonEndsWithTheSummaryAndTheExitStatus) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start(
      {"serve", "--fault", "count-mismatch", "--good-frames", "1", "--fps", "200", "--port", "0"}));
  ProgramResult r = Check(tracker.address(), {"--json"});
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1);
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test. The same form is used further down.
  EXPECT_EQ(r.out.rfind("{\"frame\":1,\"offset\":0,", 0), 0u) << r.out;
  // Frames are counted from 1 and offsets from 0, so the second frame's offset equals the length
  // of the first: 128 bytes, which is 5 blobs.
  EXPECT_TRUE(
      Has(r.out, "{\"frame\":2,\"offset\":128,\"bytes\":128,\"verdict\":\"count-mismatch\""))
      << r.out;
  EXPECT_TRUE(Has(r.out, "\"verdict\":\"fault\",\"exit\":1}\n")) << r.out;
}

// Killed at the time-out otherwise: the check would listen for its full 60 seconds.
TEST(ZamuTrackerCheck, StopsWhenNobodyReadsTheReport) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--fps", "500", "--port", "0"}));
  // The shell gets the address as $1 and, after the shift, the tool's command as "$@". head leaves
  // after one line, so the tool's later writes go to a pipe that has no reader.
  ProgramResult r = RunThroughShell(
      "a=$1; shift; \"$@\" check \"$a\" --seconds 60 --json | head -n 1", {tracker.address()});
  // The exit code isn't checked, because a pipeline's status is that of head, not of the tool.
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.out.rfind("{\"frame\":1,", 0), 0u) << r.out;
}

TEST(ZamuTrackerCheck, ATrackerThatIsNotThereIsAFailure) {
  RefusingLoopbackPort refusing;
  ProgramResult r = Check(refusing.address());
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1);
  // The status is 1 for a stream fault too, so the message on standard error is what tells a
  // failed connection from a bad stream.
  EXPECT_TRUE(Has(r.err, "cannot connect to " + refusing.address())) << r.err;
}

// A test tracker that ends its frames with the wrong bytes: the stream passes the receiver's
// limit, and the report shows what stands where the marker belongs.
TEST(ZamuTrackerCheck, ShowsTheBytesWhereTheMarkerBelongs) {
  ScriptedTrackerServer tracker;
  ASSERT_TRUE(tracker.ok());
  std::string frame = EncodeFrame({{1, 0.5f, 0.5f, 0, 0, 0}});
  // The length 4 is given because the bytes end in a zero, which a plain C string would drop. The
  // frame keeps its size of 32 bytes, with the wrong bytes at 4 + 24 = 28.
  frame.replace(frame.size() - 4, 4, std::string("\x56\x45\x56\x00", 4));
  // Filled with whole frames until it passes the limit: 256 frames are exactly 8192 bytes, so a
  // 257th is added and the stream is 8224 bytes long.
  std::string stream;
  while (stream.size() <= 8192) stream += frame;
  // Sends from a second thread, because Check below blocks until the tool has ended and the tool
  // needs the bytes to end.
  std::thread feeder([&] {
    if (tracker.WaitForConnections(1, kPatience)) tracker.Send(0, stream);
  });
  ProgramResult r = Check(tracker.address());
  // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
  // that is still joinable terminates the whole program.
  feeder.join();
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.out, "frame 1 at byte 0: no end marker within 8192 bytes\n")) << r.out;
  EXPECT_TRUE(Has(r.out,
                  "where count 1 puts the end marker (byte 28) are the bytes 56 45 56 00, "
                  "not 43 43 56 00"))
      << r.out;
}

// Two samples, so 8 + 2 * 24 = 56 bytes; the offsets 56, 112 and 168 in the tests below are
// multiples of it.
const std::string kFrame = EncodeFrame({{3, 0.25f, 0.75f, 0, 0, 0}, {4, 0.5f, 0.5f, 0, 0, 0}});

TEST(ZamuTrackerDump, ReportsARecordingWithItsArrivalTimes) {
  TempFile file("run.rec");
  WriteFile(file.path(),
            RecordingBytes({{1000, kFrame}, {11000, kFrame}, {21000, kFrame.substr(0, 20)}}));
  ProgramResult r = RunProgram(kZamuTracker, {"dump", file.path()}, kPatience);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // A recording carries its own times, so the rates are exact and the report can be compared
  // whole. The two good frames are 10 ms apart, which gives 1 / 0.01 = 100 frames/s and 56 / 0.01
  // = 5600 bytes/s. The total of 132 bytes is 2 * 56 plus the 20 of the cut frame.
  EXPECT_EQ(r.out,
            "frames 1-2 at bytes 0-111: good, 2 blobs\n"
            "frame 3 at byte 112: the connection closed mid-frame\n"
            "  20 bytes of the frame came; count 2 makes it 56 bytes. The tracker closed before "
            "the rest: the receiver drops the part\n"
            "  the module drops the unfinished frame; the close is a CMD 2\n"
            "summary: 2 good frames (4 blobs, per frame mean 2.0 and max 2), 132 bytes\n"
            "rate: 100.0 frames/s, 5600 bytes/s; gaps between frames: median 10 ms, p99 10 ms, "
            "max 10 ms\n"
            "end: end of the recording\n"
            "verdict: fault: frame 3 at byte 112: the connection closed mid-frame\n");
}

TEST(ZamuTrackerDump, ADamagedRecordingIsReportedAsFarAsItGoes) {
  TempFile file("damaged.rec");
  std::string bytes = RecordingBytes({{0, kFrame}, {1000, kFrame}});
  // The second record still announces 56 bytes but only 46 follow. What came before the damage is
  // still reported on standard output, and the damage itself on standard error.
  WriteFile(file.path(), bytes.substr(0, bytes.size() - 10));  // the last record cut short
  ProgramResult r = RunProgram(kZamuTracker, {"dump", file.path()}, kPatience);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Has(r.out, "frame 1 at byte 0: good, 2 blobs\n")) << r.out;
  EXPECT_TRUE(Has(r.err, ": record 2 is cut off")) << r.err;
}

// A frame whose sample holds the bytes a text-mode read would change: 0d 0a (to 0a) and 1a
// (the end of a text file on Windows).
std::string TextModeBytesFrame() {
  float x;
  // As a little-endian float these bytes are 0x3e1a0a0d, about 0.15, so the frame is a good one
  // with an ordinary x.
  const unsigned char bytes[4] = {0x0d, 0x0a, 0x1a, 0x3e};
  // Copied rather than read through a cast pointer, which the aliasing rules don't allow.
  std::memcpy(&x, bytes, sizeof x);
  return EncodeFrame({{5, x, 0.5f, 0, 0, 0}});
}

// From a file and from a pipe, the bytes as they are.
TEST(ZamuTrackerDump, RawBytesFromStandardInput) {
  TempFile file("capture.bin");
  const std::string odd = TextModeBytesFrame();
  // The odd frame comes last, at 3 * 56 = 168. A byte lost or a read ended inside it would show in
  // its length of 32 or in its verdict.
  WriteFile(file.path(), kFrame + kFrame + kFrame + odd);
  // The file's path is $1 and the tool's command is what the shift leaves. The first script makes
  // standard input the file itself, the second a pipe.
  for (const char* script : {"f=$1; shift; exec \"$@\" dump - --json < \"$f\"",
                             "f=$1; shift; cat \"$f\" | \"$@\" dump - --json"}) {
    ProgramResult r = RunThroughShell(script, {file.path()});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exitCode, 0) << script << ": " << r.out << r.err;
    EXPECT_TRUE(
        Has(r.out, "{\"frame\":3,\"offset\":112,\"bytes\":56,\"verdict\":\"good\",\"count\":2"))
        << script << ": " << r.out;
    EXPECT_TRUE(
        Has(r.out, "{\"frame\":4,\"offset\":168,\"bytes\":32,\"verdict\":\"good\",\"count\":1"))
        << script << ": " << r.out;
    EXPECT_TRUE(Has(r.out,
                    "\"end\":\"end of the input\",\"fault\":null},\"verdict\":\"no fault\","
                    "\"exit\":0}\n"))
        << script << ": " << r.out;
  }
}

// Two good frames, then one whose count says 2 but holds one sample.
std::string SamplesRecording() {
  const std::string first = EncodeFrame({{7, 0.5f, 0.25f, -0.125f, 2, 0.1f}, {8, 1, 0, 0, 0, 0}});
  // A frame without blobs is still 8 bytes, count and marker, so the three frames start at 0, 56
  // and 64.
  const std::string second = EncodeFrame({});
  std::string broken = EncodeFrame({{9, 0.5f, 0.5f, 0, 0, 0}});
  // The count comes first with its low byte in front, so changing this one byte turns 1 into 2
  // while the 24 sample bytes stay.
  broken[0] = 2;
  return RecordingBytes({{1500, first}, {2500, second}, {40000, broken}});
}

TEST(ZamuTrackerDump, SamplesListsEveryGoodFramesBlobsWithItsArrival) {
  TempFile file("samples.ztr");
  WriteFile(file.path(), SamplesRecording());
  ProgramResult r = RunProgram(kZamuTracker, {"dump", file.path(), "--samples"}, kPatience);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Times are the records' arrival microseconds in seconds: 1500 is 0.0015 s. The broken frame's
  // line follows directly on the empty frame's, and only the start is compared because an
  // explanation comes after it.
  EXPECT_EQ(
      r.out.rfind("frame 1 at 0.0015 s, byte 0: 2 blobs\n"
                  "  id    7  x  0.5000  y  0.2500  dx  -0.1250  dy   2.0000  accel   0.1000\n"
                  "  id    8  x  1.0000  y  0.0000  dx   0.0000  dy   0.0000  accel   0.0000\n"
                  "frame 2 at 0.0025 s, byte 56: 0 blobs\n"
                  "frame 3 at byte 64: count 2 but 24 sample bytes\n",
                  0),
      0u)
      << r.out;
  EXPECT_TRUE(Has(r.out, "\nverdict: fault: frame 3 at byte 64: count 2 but 24 sample bytes\n"))
      << r.out;
}

TEST(ZamuTrackerDump, SamplesWithJsonAddThemToEachGoodFramesObject) {
  TempFile file("samples.ztr");
  WriteFile(file.path(), SamplesRecording());
  ProgramResult r =
      RunProgram(kZamuTracker, {"dump", file.path(), "--samples", "--json"}, kPatience);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // The keys' order and the number format are part of what is compared. A good frame without blobs
  // still has its samples key, with an empty array, so a script can tell it from a broken frame.
  EXPECT_EQ(r.out.rfind("{\"frame\":1,\"offset\":0,\"bytes\":56,\"verdict\":\"good\",\"count\":2,"
                        "\"time\":0.001500,\"samples\":[{\"id\":7,\"x\":0.5,\"y\":0.25,"
                        "\"dx\":-0.125,\"dy\":2,\"accel\":0.1},{\"id\":8,\"x\":1,\"y\":0,\"dx\":0,"
                        "\"dy\":0,\"accel\":0}]}\n"
                        "{\"frame\":2,\"offset\":56,\"bytes\":8,\"verdict\":\"good\",\"count\":0,"
                        "\"time\":0.002500,\"samples\":[]}\n"
                        "{\"frame\":3,\"offset\":64,",
                        0),
            0u)
      << r.out;
  std::vector<std::string> lines;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    // If the last line has no line end, this is npos and the count below is too large; substr then
    // takes what is left, and the loop ends at the size.
    lines.push_back(r.out.substr(at, end - at));
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  // Three frames and the summary. It has to be an ASSERT, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_FALSE(Has(lines[2], "\"samples\":")) << "a broken frame has no samples: " << lines[2];
  EXPECT_EQ(lines[3].rfind("{\"summary\":", 0), 0u) << lines[3];
  // Each line must be a complete JSON value by itself, so that a script can parse the output line
  // by line.
  for (const std::string& line : lines) {
    Json parsed;
    EXPECT_TRUE(ParseJson(line, &parsed)) << line;
  }
}

TEST(ZamuTrackerDump, AFileThatIsNoRecordingPointsToRawInput) {
  TempFile file("capture.bin");
  WriteFile(file.path(), kFrame);
  ProgramResult r = RunProgram(kZamuTracker, {"dump", file.path()}, kPatience);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1);
  // The temporary path ends with the name given to TempFile, so the text can be matched from the
  // file name on without the directory or the process number.
  EXPECT_TRUE(Has(r.err,
                  "capture.bin is not a tracker recording (no ZAMUTREC header; dump reads "
                  "raw stream bytes from standard input: zamu-tracker dump - < "))
      << r.err;
}

}  // namespace
}  // namespace zamu
