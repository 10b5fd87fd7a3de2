// zamu-tracker record and replay: a recording keeps the frames a tracker sent with their
// arrival times, and a replay serves the very same bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/terminal_process.h"
#include "tests/tools/loopback_client.h"
#include "tests/tools/stream_cutter.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"

namespace zamu {
namespace {

using Read = LoopbackClient::Read;

// Builds the number from its last byte down, so the byte at `at` ends up lowest: bytes 02 01 give
// 0x0102, which is 258. The caller must make sure that `at + bytes` lies within the string, since
// the index is not checked here.
uint64_t Le(const std::string& s, size_t at, int bytes) {
  uint64_t v = 0;
  // Without the cast, a byte above 0x7F would be negative where char is signed and would set all
  // the higher bits.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Reads a recording by its documented layout: "ZAMUTREC", version 1 and a reserved word, then
// records of a 64-bit arrival time in microseconds, a 32-bit length and that many bytes.
::testing::AssertionResult ParseRecording(const std::string& path,
                                          std::vector<RecordEntry>* records) {
  std::string file = ReadFile(path);
  // The size test comes first because the compare and Le read the first 12 bytes. The reserved
  // word at offset 12 is skipped unchecked.
  if (file.size() < 16 || file.compare(0, 8, "ZAMUTREC") != 0 || Le(file, 8, 4) != 1) {
    return ::testing::AssertionFailure() << path << " has no recording header";
  }
  // `at` stands at the start of a record on each turn. A file of just the 16-byte header gives no
  // records and still succeeds.
  for (size_t at = 16; at < file.size();) {
    if (file.size() - at < 12) return ::testing::AssertionFailure() << "record head cut off";
    uint64_t length = Le(file, at + 8, 4);
    // Subtracting from the size is sound because the check above left at least 12 bytes. Comparing
    // what remains with `length` keeps substr from quietly returning a shorter piece.
    if (file.size() - at - 12 < length) return ::testing::AssertionFailure() << "record cut off";
    // Records are appended, so the caller passes an empty vector. After a failure it holds the
    // records read before the bad one.
    records->push_back({Le(file, at, 8), file.substr(at + 12, length)});
    // With a length of 8, the record at 16 ends at 16 + 12 + 8 = 36, where the next one starts.
    at += 12 + length;
  }
  return ::testing::AssertionSuccess();
}

// Waits for the recorder to end, so callers give it a limit (--frames or --seconds) or a source
// that closes or refuses the connection.
ProgramResult RunRecord(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"record"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(kZamuTracker, all, kPatience);
}

// Leaves out the arrival times, which differ from run to run, so that recordings can be compared
// with frames read directly.
std::vector<std::string> BytesOf(const std::vector<RecordEntry>& records) {
  std::vector<std::string> bytes;
  for (const RecordEntry& r : records) bytes.push_back(r.bytes);
  return bytes;
}

TEST(ZamuTrackerRecord, OnATerminalALineASecondSaysHowItGoes) {
  if (kZamuTracker.emulated) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--fps", "100"}));
  TempFile file("progress.ztr");
  TerminalProcess record;
  ASSERT_TRUE(record.Start(kZamuTracker.program, {"record", tracker.address(), file.path()}));
  const std::string line = "\rzamu-tracker: recording " + file.path() + ": ";
  // One line at once, then a new one each second, each in the place of the one before.
  ASSERT_TRUE(record.WaitFor(line, kPatience)) << record.screen();
  // The escape sequence erases to the end of the line, so a shorter line leaves nothing of a
  // longer one behind it.
  ASSERT_TRUE(record.WaitFor(" frames/s\x1b[K", kPatience)) << record.screen();
  ASSERT_TRUE(record.WaitFor(line, kPatience)) << record.screen();
  ASSERT_TRUE(record.WaitFor(" frames, ", kPatience)) << record.screen();
  // Ctrl-C ends it with the summary in the progress line's place, and status 130.
  ASSERT_TRUE(record.Type("\x03"));
  ASSERT_TRUE(record.WaitFor("\r\x1b[Kzamu-tracker: recorded ", kPatience)) << record.screen();
  // The byte typed above is the terminal's interrupt character; it reaches the program as SIGINT,
  // number 2, and 128 + 2 = 130.
  EXPECT_EQ(record.WaitExit(kPatience), 130) << record.screen();
}

TEST(ZamuTrackerRecord, ReplayServesTheRecordedFrames) {
  // Used for the recorded tracker and the fresh one alike: the comparison below holds only if both
  // run with the same options.
  const std::vector<std::string> serveArgs = {"serve", "--blobs", "4", "--fps", "200"};
  const size_t kFrames = 40;
  TempFile file("frames.rec");
  {
    // The block ends this tracker before the recording is read, and its destructor also fails the
    // test if it did not stop properly.
    ZamuTrackerProcess source;
    ASSERT_TRUE(source.Start(serveArgs));
    ProgramResult r =
        RunRecord({source.address(), file.path(), "--frames", std::to_string(kFrames)});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
  }
  std::vector<RecordEntry> records;
  ASSERT_TRUE(ParseRecording(file.path(), &records));
  ASSERT_EQ(records.size(), kFrames);
  for (size_t i = 1; i < records.size(); ++i) {
    // Equal times are allowed, as two frames can arrive within the same microsecond.
    EXPECT_GE(records[i].atMicros, records[i - 1].atMicros) << "record " << i;
  }

  // The recording holds what a client of a fresh tracker gets: the same first stream.
  ZamuTrackerProcess fresh;
  // This has to be a new process, because a second client of the same tracker gets different
  // blobs.
  ASSERT_TRUE(fresh.Start(serveArgs));
  LoopbackClient direct;
  ASSERT_TRUE(direct.Connect(fresh.port()));
  StreamCutter directCut;
  ASSERT_EQ(direct.ReadFrames(&directCut, kFrames, kPatience), Read::kData);
  // One receive can bring more than the frames asked for, so only the first kFrames are taken.
  std::vector<std::string> expected(directCut.frames().begin(),
                                    directCut.frames().begin() + kFrames);
  EXPECT_EQ(BytesOf(records), expected);

  // The replay sends those frames and then closes, to every client.
  ZamuTrackerProcess replay;
  ASSERT_TRUE(replay.Start({"replay", file.path(), "--port", "0", "--speed", "4"}));
  for (int client = 0; client < 2; ++client) {
    SCOPED_TRACE(client);
    LoopbackClient c;
    ASSERT_TRUE(c.Connect(replay.port()));
    StreamCutter cut;
    // SIZE_MAX sets no practical frame limit, so the read goes on until the replay closes the
    // connection.
    ASSERT_EQ(c.ReadFrames(&cut, SIZE_MAX, kPatience), Read::kEnd);
    EXPECT_EQ(cut.state(), StreamCutter::State::kOpen);
    // Nothing left over means that the close came exactly at the end of a frame.
    EXPECT_TRUE(cut.pending().empty());
    EXPECT_EQ(cut.frames(), expected);
  }
}

TEST(ZamuTrackerRecord, LoopedReplayStartsOverAfterTheLastFrame) {
  TempFile file("loop.rec");
  {
    ZamuTrackerProcess source;
    ASSERT_TRUE(source.Start({"serve", "--blobs", "2", "--fps", "200"}));
    ProgramResult r = RunRecord({source.address(), file.path(), "--frames", "5"});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
  }
  std::vector<RecordEntry> records;
  ASSERT_TRUE(ParseRecording(file.path(), &records));
  ZamuTrackerProcess replay;
  ASSERT_TRUE(replay.Start({"replay", file.path(), "--loop", "--speed", "10"}));
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(replay.port()));
  StreamCutter cut;
  // Three passes over 5 records make 15 frames, so the stream crosses from the last record back to
  // the first twice.
  ASSERT_EQ(client.ReadFrames(&cut, 3 * records.size(), kPatience), Read::kData);
  for (size_t i = 0; i < 3 * records.size(); ++i) {
    // The index wraps with the recording: frame 7 must equal record 7 % 5 = 2.
    EXPECT_EQ(cut.frames()[i], records[i % records.size()].bytes) << "frame " << i;
  }
}

// The most memory the process has held, in bytes (VmHWM), or 0 when unknown.
uint64_t PeakMemory(pid_t pid) {
  // Where there is no such file the stream starts out failed, the loop does not run and the result
  // is 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  uint64_t kilobytes = 0;
  while (status >> key) {
    // The number follows its key as the next word and is in kilobytes, hence the factor 1024.
    if (key == "VmHWM:" && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

TEST(ZamuTrackerRecord, AReplayReadsTheRecordingAsItSendsIt) {
  // 768 records of 64 KB: 48 MB. A replay sends records as they are, frames or not.
  const std::string piece(65536, '\x55');
  // Every record has arrival time 0, so there are no gaps between them for the replay to wait out.
  std::vector<RecordEntry> records(768, RecordEntry{0, piece});
  TempFile big("big.rec"), small("small.rec");
  WriteFile(big.path(), RecordingBytes(records));
  // A replay of a single record shows what the program needs by itself, whatever the build adds to
  // it.
  WriteFile(small.path(), RecordingBytes({records.front()}));

  ZamuTrackerProcess bigReplay, smallReplay;
  ASSERT_TRUE(smallReplay.Start({"replay", small.path()}));
  ASSERT_TRUE(bigReplay.Start({"replay", big.path()}));
  const uint64_t baseline = PeakMemory(smallReplay.pid());
  // A zero would mean that the peak could not be read, and the bounds below build on this value.
  ASSERT_GT(baseline, 0u);
  constexpr uint64_t kBound = 16u << 20;  // a third of the recording
  EXPECT_LT(PeakMemory(bigReplay.pid()), baseline + kBound) << "before the first client";

  LoopbackClient client;
  ASSERT_TRUE(client.Connect(bigReplay.port()));
  uint64_t received = 0;
  std::string bytes;
  // A timeout also ends this loop; the byte count below then comes out too small and fails the
  // test.
  while (client.Receive(&bytes, kPatience) == Read::kData) {
    received += bytes.size();
    // Receive appends to the string, so clearing it makes each size the newly received bytes alone
    // and keeps the test from holding all 48 MB.
    bytes.clear();
  }
  EXPECT_EQ(received, records.size() * piece.size());
  // The peak never falls while the process runs, so one reading after the transfer covers all of
  // it.
  EXPECT_LT(PeakMemory(bigReplay.pid()), baseline + kBound) << "after a client got it all";
}

TEST(ZamuTrackerRecord, KeepsTheBytesThatACloseCutsOff) {
  TempFile file("cut.rec");
  {
    ZamuTrackerProcess source;
    ASSERT_TRUE(
        source.Start({"serve", "--fault", "cut-off", "--good-frames", "2", "--fps", "200"}));
    ProgramResult r = RunRecord({source.address(), file.path()});  // ends with the tracker's close
    ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
  }
  std::vector<RecordEntry> records;
  ASSERT_TRUE(ParseRecording(file.path(), &records));
  // Two whole frames and, as a third record, the beginning of the frame that the close cut off.
  ASSERT_EQ(records.size(), 3u);

  ZamuTrackerProcess replay;
  ASSERT_TRUE(replay.Start({"replay", file.path()}));
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(replay.port()));
  StreamCutter cut;
  ASSERT_EQ(client.ReadFrames(&cut, SIZE_MAX, kPatience), Read::kEnd);
  EXPECT_EQ(cut.frames(), std::vector<std::string>({records[0].bytes, records[1].bytes}));
  // The replay must send the unfinished piece too; the cutter keeps it as pending because its
  // frame never completes.
  EXPECT_EQ(cut.pending(), records[2].bytes);
}

TEST(ZamuTrackerRecord, StopsAfterSeconds) {
  TempFile file("timed.rec");
  ZamuTrackerProcess source;
  ASSERT_TRUE(source.Start({"serve", "--fps", "100"}));
  ProgramResult r = RunRecord({source.address(), file.path(), "--seconds", "0.3"});
  ASSERT_TRUE(r.exited && r.exitCode == 0) << r.err;
  std::vector<RecordEntry> records;
  ASSERT_TRUE(ParseRecording(file.path(), &records));
  // How many frames fit into 0.3 seconds depends on the machine, so the test checks what each
  // record holds and not their number.
  for (const RecordEntry& record : records) {
    StreamCutter cut;
    // A new cutter for each record keeps a piece of a frame from being completed by the record
    // after it.
    cut.Feed(record.bytes);
    EXPECT_EQ(cut.frames().size(), 1u) << "recording stopped inside a frame";
  }
}

TEST(ZamuTrackerRecord, ReportsATrackerThatRefuses) {
  // A bound socket that does not listen: connects to its port are refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in `addr` is still 0, which lets the system choose a free one; getsockname then
  // writes the chosen port back.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  TempFile file("refused.rec");
  // The socket stays open until the recorder has ended, so no other program can take the port and
  // accept the connection.
  ProgramResult r = RunRecord({"127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), file.path()});
  ::close(fd);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot connect to 127.0.0.1:"), std::string::npos) << r.err;
}

struct BadFileCase {
  const char* name;
  const char* contents;  // nullptr: no file at all
  // Given separately because the contents hold zero bytes, at which a plain C string would end.
  size_t size;
  const char* message;
};

// Prints the name alone, as the contents are binary. It must stay in the namespace of BadFileCase
// for googletest to find it.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class ReplayBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ReplayBadFileTest, FailsWithAMessage) {
  const BadFileCase c = GetParam();
  TempFile file("bad.rec");
  if (c.contents != nullptr) WriteFile(file.path(), std::string(c.contents, c.size));
  // A replay that accepted the file would go on serving, so the program ending by itself is part
  // of what is tested.
  ProgramResult r = RunProgram(kZamuTracker, {"replay", file.path()}, kPatience);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "a replay that can't start must not announce a port";
}

// Header: magic, version, reserved. A record: 8-byte time, 4-byte length, bytes.
constexpr char kWrongMagic[] = "ZAMUTRAC\1\0\0\0\0\0\0\0";
constexpr char kWrongVersion[] = "ZAMUTREC\2\0\0\0\0\0\0\0";
// The record announces 8 bytes but only 7 follow its 12-byte head, so it ends one byte short.
constexpr char kCutRecord[] =
    "ZAMUTREC\1\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\x08\0\0\0\0\0\0\0\x43\x43\x56";

// That is 10^10 seconds, ten times the limit in the expected message. The record itself is
// complete, with all 8 of its bytes, so only its time can be refused.
constexpr char kTooLate[] =  // 10^16 microseconds
    "ZAMUTREC\1\0\0\0\0\0\0\0"
    "\0\0\xC1\x6F\xF2\x86\x23\0\x08\0\0\0\0\0\0\0\x43\x43\x56\0";

// The sizes leave out the zero that the compiler adds to a string literal: 16 is the bare header,
// and `sizeof - 1` does the same for the longer ones.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplayBadFileTest,
    ::testing::Values(BadFileCase{"Missing", nullptr, 0, "cannot open"},
                      BadFileCase{"WrongMagic", kWrongMagic, 16, "not a tracker recording"},
                      BadFileCase{"WrongVersion", kWrongVersion, 16, "version 2"},
                      BadFileCase{"CutRecord", kCutRecord, sizeof kCutRecord - 1, "cut off"},
                      BadFileCase{"TooLate", kTooLate, sizeof kTooLate - 1,
                                  "record 1 arrives later than 1000000000 seconds"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamu
