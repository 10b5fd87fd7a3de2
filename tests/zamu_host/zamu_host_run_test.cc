// zamu-host's run mode through its command line, against zamu-tracker serve and the built-in
// tracker: event lines in both notations, failed Opens, several addresses, reconnecting, and
// the summary.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <charconv>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/json_reader.h"
#include "tests/zamu_host/zamu_host_process.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// Every line of `out` parsed as JSON.
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> events;
  for (const std::string& line : Lines(out)) {
    Json event;
    // A line that does not parse fails the test but is still added, so that events[i] stays the
    // event of line i of the output.
    EXPECT_TRUE(ParseJson(line, &event)) << "not JSON: " << line;
    events.push_back(std::move(event));
  }
  return events;
}

// A missing key fails the test and gives -99, which no test here expects, so the caller's
// comparison fails too and null is never read.
int Int(const Json& event, const char* key) {
  const Json* value = event.Find(key);
  EXPECT_NE(value, nullptr) << key;
  return value == nullptr ? -99 : static_cast<int>(value->number);
}

// A number as --json writes a blob field: the shortest text of a single-precision value.
void ExpectSinglePrecisionShortest(const Json& number) {
  // ASSERT_EQ leaves just this function: CheckFrame goes on with the next field.
  ASSERT_EQ(number.kind, Json::Kind::kNumber);
  float value = 0;
  // Reads the text as a float and writes it back. Without a precision, to_chars gives the shortest
  // text that reads back as the same float, so the two agree only if the host wrote no needless
  // digits: 0.1 passes, while 0.10000000149011612, the same float printed as a double, comes back
  // as 0.1 and fails.
  auto [end, code] =
      std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
  ASSERT_EQ(code, std::errc()) << number.text;
  char shortest[32];
  auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
  // to_chars writes no terminating zero, so the string is built up to written.ptr.
  EXPECT_EQ(std::string(shortest, written.ptr), number.text);
}

// Checks one CMD 3 event and answers the ids of its blobs.
std::vector<int> CheckFrame(const Json& event, int cid) {
  // The keys are compared as a vector, so their order counts as well as their names.
  EXPECT_EQ(event.Keys(), (std::vector<std::string>{"CMD", "CID", "VEV"}));
  EXPECT_EQ(Int(event, "CMD"), 3);
  EXPECT_EQ(Int(event, "CID"), cid);
  std::vector<int> ids;
  const Json* blobs = event.Find("VEV");
  // The ASSERT macros cannot be used in a function that returns a value, hence ADD_FAILURE and an
  // early return. An empty VEV is valid and gives no ids.
  if (blobs == nullptr || blobs->kind != Json::Kind::kArray) {
    ADD_FAILURE() << "no VEV list";
    return ids;
  }
  for (const Json& blob : blobs->elements) {
    EXPECT_EQ(blob.Keys(), (std::vector<std::string>{"id", "x", "y", "dx", "dy", "accel"}));
    ids.push_back(Int(blob, "id"));
    for (const char* field : {"x", "y", "dx", "dy", "accel"}) {
      if (const Json* number = blob.Find(field)) ExpectSinglePrecisionShortest(*number);
    }
    // The range from 0 to 1, both ends included, is checked for the positions alone; dx, dy and
    // accel may be negative.
    for (const char* field : {"x", "y"}) {
      const Json* number = blob.Find(field);
      if (number == nullptr) continue;  // the keys check above reported it
      EXPECT_GE(number->number, 0.0);
      EXPECT_LE(number->number, 1.0);
    }
  }
  return ids;
}

TEST(ZamuHostRun, JsonLinesFromATrackerServer) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--blobs", "3", "--fps", "200"}));
  // --count counts events, not frames: 8 means the CMD 0 and 7 frames.
  ProgramResult host = RunHost({"--json", "--count", "8", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;

  std::vector<Json> events = JsonLines(host.out);
  ASSERT_EQ(events.size(), 8u) << host.out;
  EXPECT_EQ(Lines(host.out)[0], "{\"CMD\":0,\"CID\":1}");
  // The sum over all frames, which the blob count in the summary must match.
  size_t blobs = 0;
  // Shows that some frame had a blob at all: seven empty frames would pass every check in the
  // loop.
  std::map<int, int> idSeen;
  for (size_t i = 1; i < events.size(); ++i) {
    std::vector<int> ids = CheckFrame(events[i], 1);
    // A frame may hold fewer blobs than the three asked for, but not more.
    EXPECT_LE(ids.size(), 3u);
    blobs += ids.size();
    for (int id : ids) ++idSeen[id];
  }
  EXPECT_FALSE(idSeen.empty());
  // Nothing counts as closed, because the run ended at its count while the connection was still
  // open.
  EXPECT_TRUE(Contains(host.err, "events: 1 opened, 0 failed, 0 closed, 7 frames")) << host.err;
  EXPECT_TRUE(Contains(host.err, "connection 1 (" + tracker.address() + "): 7 frames, " +
                                     std::to_string(blobs) + " blobs"))
      << host.err;
  EXPECT_TRUE(Contains(host.err, "idle notifications sent: ")) << host.err;
}

TEST(ZamuHostRun, MessageWindowNotationByDefault) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--blobs", "2", "--fps", "200"}));
  ProgramResult host = RunHost({"--count", "3", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  std::vector<std::string> lines = Lines(host.out);
  ASSERT_EQ(lines.size(), 3u) << host.out;
  EXPECT_EQ(lines[0], "[#CMD: 0, #CID: 1]");
  // This notation has exactly four digits after the point, where --json writes the shortest text:
  // 0.5 is 0.5000 here.
  const std::string number = R"(-?\d+\.\d{4})";
  // The group for one blob may repeat or be absent, so a frame with an empty #VEV list matches as
  // well.
  const std::regex frame(R"(\[#CMD: 3, #CID: 1, #VEV: \[((, )?\[#id: \d+, #x: )" + number +
                         ", #y: " + number + ", #dx: " + number + ", #dy: " + number +
                         ", #accel: " + number + R"(\])*\]\])");
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], frame)) << lines[i];
  }
}

// Calls RunProgram directly, since RunHost would add the --xtra that this run has to do without.
TEST(ZamuHostRun, WithoutAnAddressItStreamsFromTheBuiltInTracker) {
  // Also without --xtra: the xtra of this build is found by default.
  ProgramResult host = RunProgram(kZamuHost, {"--json", "--count", "3"}, kPatience);
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_TRUE(Contains(host.err, "streaming from the built-in tracker at 127.0.0.1:")) << host.err;
  std::vector<Json> events = JsonLines(host.out);
  ASSERT_EQ(events.size(), 3u) << host.out;
  EXPECT_EQ(Int(events[0], "CMD"), 0);
  EXPECT_EQ(Int(events[0], "CID"), 1);
  CheckFrame(events[1], 1);
  CheckFrame(events[2], 1);
}

TEST(ZamuHostRun, OpensEveryAddressAndNamesTheOneThatFailed) {
  ZamuTrackerProcess first, second;
  ASSERT_TRUE(first.Start({"serve", "--port", "0"}));
  ASSERT_TRUE(second.Start({"serve", "--port", "0"}));
  RefusingLoopbackPort refused;
  // One event for each address: the count is reached before a frame is printed, which is why the
  // summary below has 0 frames everywhere.
  ProgramResult host =
      RunHost({"--json", "--count", "3", first.address(), refused.address(), second.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  // The three first events were queued by the Opens themselves, in their order.
  std::vector<std::string> lines = Lines(host.out);
  // A failed Open uses up no id: its CMD 1 carries CID 0, and the address after it gets CID 2, not
  // 3.
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"CMD\":0,\"CID\":1}", "{\"CMD\":1,\"CID\":0}",
                                             "{\"CMD\":0,\"CID\":2}"}));
  EXPECT_TRUE(Contains(host.err, "cannot open " + refused.address() + " (Open answered -1)"))
      << host.err;
  EXPECT_TRUE(Contains(host.err, "events: 2 opened, 1 failed, 0 closed, 0 frames")) << host.err;
  EXPECT_TRUE(Contains(host.err, "connection 1 (" + first.address() + "): 0 frames")) << host.err;
  EXPECT_TRUE(Contains(host.err, "connection 2 (" + second.address() + "): 0 frames")) << host.err;
}

TEST(ZamuHostRun, EndsByItselfWhenNoConnectionIsLeft) {
  RefusingLoopbackPort refused;
  // Needs neither --count nor --duration: without --reconnect, a run whose only Open failed has
  // nothing left to wait for.
  ProgramResult host = RunHost({"--json", refused.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 1) << host.err;  // no connection was ever opened
  EXPECT_TRUE(Contains(host.err, "no connection was opened")) << host.err;
  EXPECT_EQ(host.out, "{\"CMD\":1,\"CID\":0}\n");
  EXPECT_TRUE(Contains(host.err, "events: 0 opened, 1 failed, 0 closed, 0 frames")) << host.err;
}

TEST(ZamuHostRun, ReconnectRetriesAFailedAttempt) {
  RefusingLoopbackPort refused;
  // A failed attempt is an event too, so three of them reach the count. The status stays 1, as no
  // connection was opened in the whole run.
  ProgramResult host = RunHost({"--json", "--reconnect", "--count", "3", refused.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 1) << host.err;
  EXPECT_EQ(host.out, "{\"CMD\":1,\"CID\":0}\n{\"CMD\":1,\"CID\":0}\n{\"CMD\":1,\"CID\":0}\n");
  size_t reports = 0;
  // Contains gives a bool, which adds 1 or 0. Every attempt must be reported, not just the first.
  for (const std::string& line : Lines(host.err)) reports += Contains(line, "cannot open ");
  EXPECT_EQ(reports, 3u) << host.err;
}

TEST(ZamuHostRun, ReconnectOpensAClosedConnectionAgainWithTheNextId) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start(
      {"serve", "--port", "0", "--fps", "200", "--fault", "cut-off", "--good-frames", "2"}));
  // Each connection gives four events, which are its CMD 0, the 2 good frames and the CMD 2 of the
  // cut, so 8 events cover exactly two connections.
  ProgramResult host = RunHost({"--json", "--reconnect", "--count", "8", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  std::vector<Json> events = JsonLines(host.out);
  // Has to stop the test on a mismatch, because the loop below indexes the 8 rows of expected by
  // event.
  ASSERT_EQ(events.size(), 8u) << host.out;
  // Each pair is the CMD and the CID of one event.
  const int expected[8][2] = {{0, 1}, {3, 1}, {3, 1}, {2, 1}, {0, 2}, {3, 2}, {3, 2}, {2, 2}};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(Int(events[i], "CMD"), expected[i][0]) << "event " << i << ": " << Lines(host.out)[i];
    EXPECT_EQ(Int(events[i], "CID"), expected[i][1]) << "event " << i << ": " << Lines(host.out)[i];
  }
  EXPECT_TRUE(Contains(host.err, "connection 2 (" + tracker.address() + "): 2 frames")) << host.err;
}

TEST(ZamuHostRun, DurationEndsTheRun) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0"}));
  ProgramResult host = RunHost({"--duration", "0.3", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;  // the tracker streams on: only the duration ends it
  EXPECT_EQ(host.exitCode, 0) << host.err;
  // How far the connection got in that time depends on the machine's load; what came came in
  // order, and the summary says what it was.
  if (!host.out.empty()) {
    EXPECT_EQ(Lines(host.out).at(0), "[#CMD: 0, #CID: 1]");
  }
  EXPECT_TRUE(Contains(host.err, "zamu-host: events: ")) << host.err;
}

TEST(ZamuHostRun, CtrlCDisposesTheObjectAndPrintsTheSummary) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0"}));
  // ChildProcess rather than RunHost, because the signal has to be sent while the program is
  // running.
  ChildProcess host;
  ASSERT_TRUE(host.Start(kZamuHost, {"--xtra", kXtra, "--json", tracker.address()}));
  std::string line;
  // The CMD 0 line shows that the connection is open before the signal goes out; the "1 opened"
  // below depends on it.
  ASSERT_TRUE(host.ReadLine(&line, kPatience)) << host.err();
  EXPECT_EQ(line, "{\"CMD\":0,\"CID\":1}");
  int status = 0;
  ASSERT_TRUE(host.StopWith(SIGINT, kPatience, &status));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130) << host.err();  // 128 + SIGINT, after the summary
  // The text stops before the number of frames, which depends on how many arrived before the
  // signal.
  EXPECT_TRUE(Contains(host.err(), "events: 1 opened, 0 failed, 0 closed")) << host.err();
  EXPECT_FALSE(Contains(host.err(), "host fault")) << host.err();
}

TEST(ZamuHostRun, AClosedOutputStopsTheRunWithTheObjectDisposedAndTheSummary) {
  // As in zamu-host ADDR | head -1: the reader goes away after the first line.
  ZamuTrackerProcess tracker;
  // The steady frames give the host something to write after its reader has gone.
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "200"}));
  ChildProcess host;
  ASSERT_TRUE(host.Start(kZamuHost, {"--xtra", kXtra, tracker.address()}));
  std::string line;
  ASSERT_TRUE(host.ReadLine(&line, kPatience)) << host.err();
  host.CloseOutput();
  int status = 0;
  // No signal is sent here: the host has to notice the closed output and end by itself.
  ASSERT_TRUE(host.WaitExit(kPatience, &status)) << "runs on without a reader";
  // Writing to a pipe without a reader raises SIGPIPE, which kills a process by default. The host
  // must outlive that to dispose the object and print its summary.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << host.err();
  EXPECT_TRUE(Contains(host.err(), "cannot write the events any more")) << host.err();
  EXPECT_TRUE(Contains(host.err(), "events: 1 opened")) << host.err();
  EXPECT_FALSE(Contains(host.err(), "host fault")) << host.err();
}

}  // namespace
}  // namespace zamu
