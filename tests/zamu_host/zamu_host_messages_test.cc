// What zamu-host says when something fails, and its exit status: each message says what broke
// and what to do about it. {ADDR} and {PORT} in a case stand for a loopback port that refuses
// connections.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/placeholders.h"
#include "tests/zamu_host/zamu_host_process.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// One run of zamu-host and what it must give. The placeholders are filled in args and said;
// zamuXtra and printed are used exactly as written.
struct MessageCase {
  const char* name;
  std::vector<std::string> args;
  const char* zamuXtra;  // ZAMU_XTRA for the run, without --xtra; null: --xtra of this build
  int exitCode;
  std::vector<std::string> said;  // parts of stderr, in order
  std::string printed;            // a part of stdout
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// The port is also given alone because the advice to start a test tracker names it without the
// host.
Placeholders ValuesOf(const RefusingLoopbackPort& refused) {
  return {{"{ADDR}", refused.address()}, {"{PORT}", std::to_string(refused.port())}};
}

class ZamuHostMessages : public ::testing::TestWithParam<MessageCase> {};

// refused lives until the test ends, and the arguments and the expected texts are both filled from
// it, so they name the same address.
TEST_P(ZamuHostMessages, SayWhatBrokeAndWhatToDo) {
  const MessageCase& c = GetParam();
  RefusingLoopbackPort refused;
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Filled(arg, ValuesOf(refused)));
  ProgramResult r;
  // RunHost would put --xtra first, so a case about ZAMU_XTRA calls RunProgram itself. The
  // variable is set in the test's own process for the child to inherit, and unset right after the
  // run, or the later cases would run with it too.
  if (c.zamuXtra != nullptr) {
    ::setenv("ZAMU_XTRA", c.zamuXtra, 1);
    r = RunProgram(kZamuHost, args, kPatience);
    ::unsetenv("ZAMU_XTRA");
  } else {
    r = RunHost(args);
  }
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // Each search starts where the part before it ended, so the parts must come in the order listed
  // and cannot overlap.
  size_t from = 0;
  for (const std::string& part : c.said) {
    std::string expected = Filled(part, ValuesOf(refused));
    size_t at = r.err.find(expected, from);
    EXPECT_NE(at, std::string::npos) << "expected: " << expected << "\nstderr: " << r.err;
    // A part that was not found leaves from where it was, so the parts after it are still looked
    // for and reported on their own.
    if (at != std::string::npos) from = at + expected.size();
  }
  // An empty printed is found in every text, so a case that leaves it empty checks nothing on
  // stdout.
  EXPECT_TRUE(Contains(r.out, c.printed)) << r.out;
}

// The status is 1 when nothing could be opened or loaded and 2 when the command line is malformed.
// An error inside a -e statement is printed on stdout and leaves the status at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZamuHostMessages,
    ::testing::Values(
        MessageCase{"OpenRefused",
                    {"{ADDR}"},
                    nullptr,
                    1,
                    {"zamu-host: cannot open {ADDR} (Open answered -1): nothing listens there, or "
                     "the tracker did not accept within the 10 microseconds the module waits (in "
                     "practice only one on this machine does); for a test tracker there: "
                     "zamu-tracker serve --port {PORT}\n",
                     "zamu-host: no connection was opened\n"},
                    ""},
        MessageCase{"XtraNamedByTheEnvironmentIsMissing",
                    {"-e", "put 1"},
                    "/nonexistent/zamu.xtra",
                    1,
                    {"zamu-host: no xtra to load: ZAMU_XTRA names /nonexistent/zamu.xtra, which "
                     "cannot be read; name another with ZAMU_XTRA or --xtra PATH"},
                    ""},
        MessageCase{"ViewPortWithoutEquals",
                    {"--view", "9000"},
                    nullptr,
                    2,
                    {"zamu-host: '9000' is not an address of the form HOST:PORT (port 1 to "
                     "65535); the page's own address goes with an equals sign: --view=9000\n",
                     "Run 'zamu-host --help' for usage.\n"},
                    ""},
        MessageCase{"WriteOnlyPropertyRead",
                    {"-e", "v = new()", "-e", "put v.ScriptObject"},
                    nullptr,
                    0,
                    {},
                    "-- error: 0x800407D5 NoSuchProperty (ScriptObject is write-only: a script "
                    "sets it but cannot read it back)\n"},
        MessageCase{"ReadOnlyPropertyWritten",
                    {"-e", "v = new()", "-e", "v.ConnectionList = []"},
                    nullptr,
                    0,
                    {},
                    "-- error: 0x800407D5 NoSuchProperty (ConnectionList is read-only: a script "
                    "reads it but cannot set it)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C (SIGINT) ends a run or a script with 130 (128 + SIGINT) as shells expect, after the
// summary and with the object disposed; SIGTERM, a stop asked for, with the status it had.
struct StopCase {
  const char* name;
  // Must make the program print at least one line, because the test waits for one before it sends
  // the signal; the script cases have put 1 for this.
  std::vector<std::string> args;
  int signal;
  int exitCode;
  const char* said;  // a part of stderr after the stop
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ZamuHostStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ZamuHostStops, WithTheStatusShellsExpect) {
  const StopCase& c = GetParam();
  std::vector<std::string> args = {"--xtra", kXtra};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ChildProcess host;
  ASSERT_TRUE(host.Start(kZamuHost, args));
  std::string line;
  // Without this wait the signal could arrive while the program is still starting, when its
  // default action would kill it.
  ASSERT_TRUE(host.ReadLine(&line, kPatience)) << host.err();  // under way
  int status = 0;
  ASSERT_TRUE(host.StopWith(c.signal, kPatience, &status));
  // WEXITSTATUS has a meaning only after a normal exit. A program that the signal killed fails
  // here, even though a shell would show 130 for it as well.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << host.err();
  EXPECT_TRUE(Contains(host.err(), c.said)) << host.err();
  EXPECT_FALSE(Contains(host.err(), "host fault")) << host.err();
}

// The run cases look for a line of the summary. The script cases have an empty text, which is
// always found, so their status and the absence of a host fault are what counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZamuHostStops,
    ::testing::Values(
        StopCase{"RunCtrlC", {"--json"}, SIGINT, 130, "zamu-host: idle notifications sent: "},
        StopCase{"RunTerm", {"--json"}, SIGTERM, 0, "zamu-host: idle notifications sent: "},
        StopCase{"ScriptCtrlC", {"-e", "put 1", "-e", "run 600"}, SIGINT, 130, ""},
        StopCase{"ScriptTerm", {"-e", "put 1", "-e", "run 600"}, SIGTERM, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamu
