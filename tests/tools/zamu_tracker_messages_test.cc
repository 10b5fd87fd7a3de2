// What zamu-tracker says when something fails, and its exit status: each message says what
// broke and what to do about it. {ADDR} and {PORT} in a case stand for a loopback port that
// refuses connections, {FILE} for a file of raw stream bytes (no recording).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/placeholders.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// Runs the zamu-tracker program as a child process and checks its exit status and what it prints,
// in two parameterized suites. The first fills the same loopback port and file path into the
// arguments and into the expected texts, lets the program run to its end and looks for the texts
// in stderr. The second starts a server, points a command at it and sends the signal only after
// output shows that the command is at work, so that the status checked is that of a running
// command and not of one still starting.
struct MessageCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> said;  // parts of stderr, in order
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// Called for the arguments and again for the expected texts, so a message must name the very port
// and file the program was given. {OUT} has no entry here: an expected text can't refer to the
// output file.
Placeholders ValuesOf(const RefusingLoopbackPort& refused, const std::string& file) {
  return {
      {"{ADDR}", refused.address()}, {"{PORT}", std::to_string(refused.port())}, {"{FILE}", file}};
}

class ZamuTrackerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ZamuTrackerMessages, SayWhatBrokeAndWhatToDo) {
  const MessageCase& c = GetParam();
  RefusingLoopbackPort refused;
  TempFile raw("raw.bin");
  // One frame with a single blob: 4 + 24 + 4 = 32 bytes, which is 8 + 24 * 1. The lengths are
  // given because the pieces hold NUL bytes, where a string made from the bare literal would end.
  WriteFile(raw.path(), std::string("\x01\x00\x00\x00", 4) + std::string(24, '\0') +
                            std::string("\x43\x43\x56\x00", 4));
  TempFile output("out.ztr");
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    // {OUT} is replaced only when it is the whole argument.
    args.push_back(arg == "{OUT}" ? output.path() : Filled(arg, ValuesOf(refused, raw.path())));
  }
  ProgramResult r = RunProgram(kZamuTracker, args, kPatience);
  // The exit code means something only for a program that ended by itself, so the test stops here
  // otherwise.
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // Each search starts behind the part found before, which makes the order count. A missing part
  // leaves `from` where it was, so the parts after it are still checked and reported.
  size_t from = 0;
  for (const std::string& part : c.said) {
    std::string expected = Filled(part, ValuesOf(refused, raw.path()));
    size_t at = r.err.find(expected, from);
    EXPECT_NE(at, std::string::npos) << "expected: " << expected << "\nstderr: " << r.err;
    if (at != std::string::npos) from = at + expected.size();
  }
}

// Status 1 is for a command that was understood but failed, 2 for a command line that is wrong.
// Texts that end in a newline also pin the end of the message; RecordRefused gives only two pieces
// of its line and leaves what stands between them open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZamuTrackerMessages,
    ::testing::Values(
        MessageCase{"CheckRefused",
                    {"check", "{ADDR}"},
                    1,
                    {"zamu-tracker: cannot connect to {ADDR}: Connection refused (nothing listens "
                     "there: start the tracker first, or for a test tracker: zamu-tracker serve "
                     "--port {PORT})\n"}},
        MessageCase{"RecordRefused",
                    {"record", "{ADDR}", "{OUT}"},
                    1,
                    {"zamu-tracker: cannot connect to {ADDR}: Connection refused (nothing listens "
                     "there",
                     "zamu-tracker serve --port {PORT})"}},
        MessageCase{
            "DumpOfRawBytes",
            {"dump", "{FILE}"},
            1,
            {"zamu-tracker: {FILE} is not a tracker recording (no ZAMUTREC header; dump "
             "reads raw stream bytes from standard input: zamu-tracker dump - < {FILE})\n"}},
        MessageCase{"RecordWithoutAFile",
                    {"record", "{ADDR}"},
                    2,
                    {"zamu-tracker: record needs HOST:PORT and FILE\n",
                     "Run 'zamu-tracker record --help' for usage.\n"}},
        MessageCase{"ServeWithAnArgument",
                    {"serve", "{ADDR}"},
                    2,
                    {"zamu-tracker: serve takes no argument '{ADDR}'\n"}},
        MessageCase{"NoCommand", {}, 2, {"zamu-tracker: no command given\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C (SIGINT) ends every command with 130 (128 + SIGINT) as shells expect, after its
// summary; SIGTERM, a stop asked for, with the status the command had (0 for a server).
struct StopCase {
  const char* name;
  std::vector<std::string> args;  // {TRACKER}: a serving tracker; {FILE}: a recording
  int signal;
  int exitCode;
  // Looked for in each stream by itself, so it must lie wholly in one of them.
  const char* said;  // a part of stderr or stdout after the stop
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ZamuTrackerStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ZamuTrackerStops, WithTheStatusShellsExpect) {
  const StopCase& c = GetParam();
  ZamuTrackerProcess tracker;
  // Started for every case, also those that don't use it. It is declared before the command and so
  // destroyed after it: the command never loses its tracker first.
  ASSERT_TRUE(tracker.Start({"serve", "--fps", "100"}));
  TempFile recording("run.ztr");
  // A single record, 1000 microseconds in, with an empty frame of 8 bytes: count 0 and no blobs.
  WriteFile(recording.path(), RecordingBytes({{1000, std::string("\x00\x00\x00\x00", 4) +
                                                         std::string("\x43\x43\x56\x00", 4)}}));
  TempFile output("out.ztr");
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    args.push_back(arg == "{TRACKER}" ? tracker.address()
                   : arg == "{FILE}"  ? recording.path()
                   : arg == "{OUT}"   ? output.path()
                                      : arg);
  }
  ChildProcess command;
  ASSERT_TRUE(command.Start(kZamuTracker, args));
  // Under way: a server says where it listens, check --json writes a line a frame, record
  // writes its file.
  if (args[0] == "record") {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The header alone is 16 bytes (8 of magic, 4 of version, 4 reserved), so a larger file holds
    // at least the start of a record.
    while (ReadFile(output.path()).size() <= 16 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(ReadFile(output.path()).size(), 16u) << "record wrote no frame";
  } else {
    std::string line;
    ASSERT_TRUE(command.ReadLine(&line, kPatience)) << command.err();
  }
  int status = 0;
  ASSERT_TRUE(command.StopWith(c.signal, kPatience, &status));
  // A shell shows 130 also for a process that SIGINT killed. Here the program must catch the
  // signal and exit by itself with 128 + 2.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << command.err();
  EXPECT_TRUE(command.out().find(c.said) != std::string::npos ||
              command.err().find(c.said) != std::string::npos)
      << "expected: " << c.said << "\nstdout: " << command.out() << "\nstderr: " << command.err();
  // The summary says "recorded ", which this search doesn't match; only the progress line says
  // "recording ".
  EXPECT_EQ(command.err().find("recording "), std::string::npos) << "progress off a terminal";
}

// These commands are started without ZamuTrackerProcess, which would add a free port, so the
// servers ask for one with --port 0. The replay loops so that it doesn't come to an end of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZamuTrackerStops,
    ::testing::Values(
        StopCase{"ServeCtrlC", {"serve", "--port", "0"}, SIGINT, 130, "listening on"},
        StopCase{"ServeTerm", {"serve", "--port", "0"}, SIGTERM, 0, "listening on"},
        StopCase{"ReplayCtrlC",
                 {"replay", "{FILE}", "--port", "0", "--loop"},
                 SIGINT,
                 130,
                 "listening on"},
        StopCase{"CheckCtrlC",
                 {"check", "{TRACKER}", "--json"},
                 SIGINT,
                 130,
                 "\"end\":\"stopped by a signal\""},
        StopCase{"RecordCtrlC",
                 {"record", "{TRACKER}", "{OUT}"},
                 SIGINT,
                 130,
                 "zamu-tracker: recorded "},
        StopCase{
            "RecordTerm", {"record", "{TRACKER}", "{OUT}"}, SIGTERM, 0, "zamu-tracker: recorded "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamu
