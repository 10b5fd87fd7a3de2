// zamu-tracker's command line: help, and bad arguments refused with exit status 2. These end
// before any command starts, so they run in-process, through the library main calls.
#include <cctype>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tools/zamu-tracker/tracker_commands.h"

namespace zamu {
namespace {

// What the program would print and answer for these arguments.
ProgramResult RunInProcess(const std::vector<std::string>& args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // No child process exists here, so the result is filled in by hand: the return value stands for
  // the exit status, and exited is true because the call came back.
  ProgramResult r;
  r.exitCode = RunZamuTracker(args);
  r.exited = true;
  // Fetching the text also ends the capture. GoogleTest allows one capture of each stream at a
  // time, so both must be fetched before the next run starts.
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

TEST(ZamuTrackerArgs, HelpListsEveryCommandOptionAndFault) {
  for (const char* help : {"--help", "-h"}) {
    ProgramResult r = RunInProcess({help});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* word :
         {"serve", "record", "replay", "--port", "--bind", "--blobs", "--fps", "--seconds",
          "--fault", "--good-frames", "--drip", "--frames", "--speed", "--loop", "count-mismatch",
          "no-marker", "marker-in-samples", "cut-off", "listening on"}) {
      // A plain search of the whole text: a word counts wherever it stands, even inside a longer
      // one.
      EXPECT_NE(r.out.find(word), std::string::npos) << help << " does not mention " << word;
    }
    // It reads in a terminal of 100 columns.
    for (size_t start = 0, end; start < r.out.size(); start = end + 1) {
      // The length leaves out the newline, so a line of 100 bytes passes and one of 101 fails. A
      // last line without a newline ends at the end of the text, and the next start then lies past
      // it and stops the loop.
      end = r.out.find('\n', start);
      if (end == std::string::npos) end = r.out.size();
      EXPECT_LE(end - start, 100u) << r.out.substr(start, end - start);
    }
  }
  // Help wins wherever it is asked for.
  ProgramResult r = RunInProcess({"serve", "--blobs", "9999", "--help"});
  EXPECT_TRUE(r.exited && r.exitCode == 0);
}

// The command names are read from the help text itself, so a command added to the usage block is
// tested here without a change to this test.
TEST(ZamuTrackerArgs, ACommandsHelpIsItsOwnPart) {
  // Every command the whole help's usage block names ("  zamu-tracker CMD ...").
  ProgramResult whole = RunInProcess({"--help"});
  std::vector<std::string> commands;
  // The leading newline ties the match to the start of a line, so a mention of the program in
  // running text is not taken for a usage line.
  const std::string lead = "\n  zamu-tracker ";
  for (size_t at = whole.out.find(lead); at != std::string::npos;
       at = whole.out.find(lead, at + 1)) {
    // The name runs from the end of the lead to the next space.
    size_t start = at + lead.size(), end = whole.out.find(' ', start);
    std::string command = whole.out.substr(start, end - start);
    // Usage lines that go straight on to an option name no command.
    if (command[0] != '-') commands.push_back(command);
  }
  // Guards the loop below, which would pass without testing anything if the search found no
  // commands.
  EXPECT_GE(commands.size(), 6u) << whole.out;
  for (const std::string& command : commands) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command},
          std::vector<std::string>{command, "127.0.0.1:1", "-h"}}) {
      // The three forms must give the same kind of answer: help after the command, help before it,
      // and the short option after an argument. The address in the last one is never reached, as
      // help comes first.
      ProgramResult r = RunInProcess(args);
      ASSERT_TRUE(r.exited);
      EXPECT_EQ(r.exitCode, 0) << args[0] << ' ' << args[1];
      // rfind with position 0 can match only at the start, so this is a prefix test. The space
      // after the command keeps a longer name that begins the same way from matching.
      EXPECT_EQ(r.out.rfind("Usage:\n  zamu-tracker " + command + " ", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("\n" + command + ": "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
      for (const std::string& other : commands) {
        if (other == command) continue;
        // The search covers usage lines only, so the help may still mention another command in its
        // prose.
        EXPECT_EQ(r.out.find("\n  zamu-tracker " + other + " "), std::string::npos)
            << command << "'s help shows " << other << "'s usage:\n"
            << r.out;
      }
    }
  }
  // Asking for help on an unknown command is an error like any other, not a request that falls
  // back to the whole help.
  ProgramResult bad = RunInProcess({"help", "listen"});
  EXPECT_TRUE(bad.exited && bad.exitCode == 2) << bad.err;
}

TEST(ZamuTrackerArgs, Version) {
  ProgramResult version = RunInProcess({"--version"});
  ASSERT_TRUE(version.exited);
  EXPECT_EQ(version.exitCode, 0);
  // Only the program's name is fixed, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("zamu-tracker ", 0), 0u) << version.out;
  // The default port is tested apart, where no other program can hold it (default_ports_test).
}

// One refused command line. The arguments leave out the program's name, and the message may be a
// fragment, as some cases pin the full wording and others just the option at fault.
struct BadArgs {
  std::vector<std::string> args;
  const char* message;  // part of what stderr must say
};

// GoogleTest finds this by the argument's type and prints a failing case as a command line instead
// of raw bytes, so it must stay in the same namespace as BadArgs.
void PrintTo(const BadArgs& c, std::ostream* os) {
  *os << "zamu-tracker";
  for (const std::string& arg : c.args) *os << ' ' << arg;
}

class BadArgsTest : public ::testing::TestWithParam<BadArgs> {};

// Every refusal has the same shape: status 2, the reason on stderr and nothing on stdout. If the
// first argument is a known command, stderr must also point to that command's own help.
TEST_P(BadArgsTest, ExitWithStatus2AndSayWhy) {
  const BadArgs& c = GetParam();
  ProgramResult r = RunInProcess(c.args);
  ASSERT_TRUE(r.exited) << "did not exit on its own";
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing may start listening";
  // A message names its command once ("record needs ...", never "record: record needs ...").
  for (const char* command : {"serve", "record", "replay", "tuio", "relay", "check", "dump"}) {
    EXPECT_EQ(r.err.find(std::string(command) + ": " + command), std::string::npos) << r.err;
    // The case without arguments has no first element to read, and an unknown command such as
    // listen matches no name in the list, so neither is held to the hint.
    if (!c.args.empty() && c.args[0] == command) {
      EXPECT_NE(r.err.find("Run 'zamu-tracker " + c.args[0] + " --help'"), std::string::npos)
          << r.err;
    }
  }
}

// Many cases sit just past a limit: 256 blobs, port 65536, a prediction of 1001 ms. 1e-300 is
// above zero yet below the minimum of 0.001, so a check for a positive number alone would let it
// through. Others show that options belong to their command: serve takes --blobs, but replay
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgsTest,
    ::testing::Values(
        BadArgs{{}, "no command"}, BadArgs{{"listen"}, "unknown command 'listen'"},
        BadArgs{{"serve", "--blobs", "256"}, "--blobs needs a whole number from 0 to 255"},
        BadArgs{{"serve", "--blobs=-1"}, "--blobs"},
        BadArgs{{"serve", "--fps", "0"}, "--fps needs a number from 0.001 up to 10000, not '0'"},
        BadArgs{{"serve", "--fps", "1e-300"}, "--fps needs a number from 0.001"},
        BadArgs{{"serve", "--fps", "fast"}, "not 'fast'"},
        BadArgs{{"serve", "--fps", "nan"}, "--fps"},
        BadArgs{{"serve", "--port", "65536"}, "--port"},
        BadArgs{{"serve", "--port"}, "--port needs a value"},
        BadArgs{{"serve", "--seconds", "-1"}, "--seconds"},
        BadArgs{{"serve", "--bind", "localhost"}, "--bind needs a numeric IPv4 address"},
        BadArgs{{"serve", "--fault", "garbage"}, "unknown fault 'garbage'"},
        BadArgs{{"serve", "--good-frames", "2"}, "--good-frames needs --fault"},
        BadArgs{{"serve", "--drip=yes"}, "--drip takes no value"},
        BadArgs{{"serve", "--colour"}, "unknown option --colour"},
        BadArgs{{"serve", "-x"}, "unknown option -x"},
        BadArgs{{"serve", "extra"}, "serve takes no argument 'extra'"},
        BadArgs{{"record"}, "record needs HOST:PORT and FILE"},
        BadArgs{{"record", "127.0.0.1:5000"}, "record needs HOST:PORT and FILE"},
        BadArgs{{"record", "127.0.0.1", "f.rec"}, "HOST:PORT"},
        BadArgs{{"record", "127.0.0.1:0", "f.rec"}, "port from 1 to 65535"},
        BadArgs{{"record", "127.0.0.1:5000", "f.rec", "--frames", "0"}, "--frames"},
        BadArgs{{"replay"}, "replay needs exactly one FILE"},
        BadArgs{{"replay", "a.rec", "b.rec"}, "replay needs exactly one FILE"},
        BadArgs{{"replay", "a.rec", "--speed", "0"},
                "--speed needs a number from 0.001 up to 1000"},
        BadArgs{{"replay", "a.rec", "--speed", "1e-300"}, "not '1e-300'"},
        BadArgs{{"serve", "--seconds", "1e300"},
                "--seconds needs a number above 0 up to 1000000000"},
        BadArgs{{"replay", "a.rec", "--blobs", "3"}, "unknown option --blobs"},
        BadArgs{{"check"}, "check needs one HOST:PORT"},
        BadArgs{{"check", "127.0.0.1"}, "check needs an address HOST:PORT"},
        BadArgs{{"check", "127.0.0.1:7000", "--seconds", "0"}, "--seconds needs a number above 0"},
        BadArgs{{"check", "127.0.0.1:7000", "--frames", "0"}, "--frames"},
        BadArgs{{"check", "127.0.0.1:7000", "-v"}, "unknown option -v"},
        BadArgs{{"relay"}, "relay needs at least one tracker HOST:PORT"},
        BadArgs{{"relay", "127.0.0.1"}, "relay needs an address HOST:PORT"},
        BadArgs{{"relay", "127.0.0.1:7001", "127.0.0.1:7001"}, "given twice"},
        BadArgs{{"relay", "127.0.0.1:7001", "--smooth=1,2"},
                "--smooth needs MINCUTOFF,BETA,DCUTOFF"},
        BadArgs{{"relay", "127.0.0.1:7001", "--smooth=1,-1,1"}, "--smooth needs"},
        BadArgs{{"relay", "127.0.0.1:7001", "--smooth="}, "--smooth= needs"},
        BadArgs{{"relay", "127.0.0.1:7001", "--predict", "1001"},
                "--predict needs milliseconds from 0 to 1000"},
        BadArgs{{"relay", "127.0.0.1:7001", "--predict", "nan"}, "--predict"},
        BadArgs{{"relay", "127.0.0.1:7001", "--place", "127.0.0.1:7002=0,0,1,1"},
                "not one of the trackers given"},
        BadArgs{{"relay", "127.0.0.1:7001", "--place", "127.0.0.1:7001=0,0,0,1"},
                "--place needs X0,Y0,X1,Y1"},
        BadArgs{{"relay", "127.0.0.1:7001", "--place", "0,0,1,1"}, "--place needs HOST:PORT="},
        BadArgs{{"relay", "127.0.0.1:7001", "--place", "127.0.0.1:7001=0,0,1,1", "--place",
                 "127.0.0.1:7001=0,0,1,1"},
                "twice"},
        BadArgs{{"dump"}, "dump needs one FILE"},
        BadArgs{{"dump", "a.rec", "-"}, "dump needs one FILE"},
        BadArgs{{"dump", "a.rec", "--seconds", "1"}, "unknown option --seconds"},
        BadArgs{{"dump", "a.rec", "--samples=yes"}, "--samples takes no value"}),
    [](const auto& info) {
      // GoogleTest wants unique names of letters, digits and underscores. The index keeps them
      // unique, since different arguments can turn into the same text once other characters become
      // x. Case 3, serve --blobs=-1, is named 3_serve_xxblobsxx1.
      std::string name = std::to_string(info.index);
      for (const std::string& arg : info.param.args) {
        name += '_';
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        for (char ch : arg) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : 'x';
      }
      return name;
    });

}  // namespace
}  // namespace zamu
