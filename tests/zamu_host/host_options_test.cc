// zamu-host's command line: what each form selects, and the clear refusal of bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zamu-host/host_options.h"
#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace {

// Feeds argument lists straight to the command-line parser and checks either the options it fills
// in or the error text it gives. Lists that must be accepted go through one helper that starts
// from fresh options and records a test failure if they are refused. Lists that must be refused
// sit in tables run by a parameterized test, which looks for a piece of the expected message.
// Page-address forms have a table of their own, and the help text is checked last for its words
// and its line width.
HostOptions Parse(const std::vector<std::string>& args) {
  HostOptions options;
  std::string error;
  // An ASSERT would return without a value, which this function can't do, so a refusal is recorded
  // and the caller goes on with whatever the options hold.
  EXPECT_TRUE(ParseHostOptions(args, &options, &error)) << error;
  return options;
}

TEST(HostOptions, RunMode) {
  HostOptions bare = Parse({});
  EXPECT_EQ(bare.mode, HostMode::kRun);
  EXPECT_TRUE(bare.addresses.empty());
  EXPECT_FALSE(bare.json || bare.reconnect || bare.count || bare.duration);

  // Mixes both ways to give a value, as the next word (--count 12) and after an equals sign
  // (--duration=2.5). 65535 is the highest port an address may have; 65536 is refused further
  // down.
  HostOptions full = Parse({"--json", "--count", "12", "--duration=2.5", "--reconnect", "--xtra",
                            "/x/zamu.xtra", "127.0.0.1:4000", "tracker.local:65535"});
  EXPECT_EQ(full.mode, HostMode::kRun);
  EXPECT_TRUE(full.json);
  EXPECT_TRUE(full.reconnect);
  EXPECT_EQ(full.count, 12);
  EXPECT_EQ(full.duration, 2.5);
  EXPECT_EQ(full.xtraPath, "/x/zamu.xtra");
  EXPECT_EQ(full.addresses, (std::vector<std::string>{"127.0.0.1:4000", "tracker.local:65535"}));
}

TEST(HostOptions, ConsoleModeKeepsStatementsInOrder) {
  // The script sits between the two -e statements to show that it goes to its own field and leaves
  // their order alone.
  HostOptions options = Parse({"-e", "v = new()", "--script", "s.txt", "-e", "put v", "--console"});
  EXPECT_EQ(options.mode, HostMode::kConsole);
  EXPECT_EQ(options.statements, (std::vector<std::string>{"v = new()", "put v"}));
  EXPECT_EQ(options.scriptFile, "s.txt");
  EXPECT_TRUE(options.console);

  EXPECT_EQ(Parse({"--console"}).mode, HostMode::kConsole);
  EXPECT_EQ(Parse({"-e", ""}).statements, std::vector<std::string>{""});
}

TEST(HostOptions, HelpWinsOverEverythingElse) {
  EXPECT_EQ(Parse({"--help"}).mode, HostMode::kHelp);
  // --bogus is refused on its own, yet here, after -h, it doesn't make the parse fail.
  EXPECT_EQ(Parse({"--json", "-h", "--bogus"}).mode, HostMode::kHelp);
}

TEST(HostOptions, DoubleDashEndsOptionsAndDashIsStandardInput) {
  // Past the bare "--", leading dashes no longer mark an option, so --odd-host:7000 is kept as an
  // address.
  HostOptions after = Parse({"--json", "--", "--odd-host:7000", "127.0.0.1:7001"});
  EXPECT_TRUE(after.json);
  EXPECT_EQ(after.addresses, (std::vector<std::string>{"--odd-host:7000", "127.0.0.1:7001"}));
  EXPECT_EQ(Parse({"--script", "-"}).scriptFile, "-");
  EXPECT_EQ(Parse({"--version"}).mode, HostMode::kVersion);
}

struct BadArgs {
  std::vector<std::string> args;
  // A fragment to find anywhere in the error, so a row can quote just the part that matters to it.
  const char* message;
};

// Instantiated twice below; the prefixes Console and View must differ to keep the generated test
// names apart.
class RefusesArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(RefusesArguments, WithAClearMessage) {
  HostOptions options;
  std::string error;
  EXPECT_FALSE(ParseHostOptions(GetParam().args, &options, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Rows sit on the limits where they can: count 0 is just under the minimum, and 1e10 is a valid
// number but above 1000000000. Mode conflicts are given with the console option first and also
// last, since order must not matter.
INSTANTIATE_TEST_SUITE_P(
    Console, RefusesArguments,
    ::testing::Values(
        BadArgs{{"--bogus"}, "unknown option '--bogus'"}, BadArgs{{"-x"}, "unknown option '-x'"},
        BadArgs{{"--count"}, "--count needs a value"},
        BadArgs{{"--count", "0"}, "--count needs a whole number of events, at least 1, not '0'"},
        BadArgs{{"--count", "-3"}, "at least 1, not '-3'"}, BadArgs{{"--count=1.5"}, "not '1.5'"},
        BadArgs{{"--duration", "0"},
                "--duration needs a number of seconds above 0 up to 1000000000, not '0'"},
        BadArgs{{"--duration", "soon"}, "not 'soon'"}, BadArgs{{"--duration", "inf"}, "not 'inf'"},
        BadArgs{{"--duration", "1e10"}, "not '1e10'"}, BadArgs{{"--duration", "1e300"}, "1e300"},
        BadArgs{{"--json=yes"}, "--json takes no value"},
        BadArgs{{"--xtra"}, "--xtra needs a value"}, BadArgs{{"--xtra="}, "--xtra needs a path"},
        BadArgs{{"--script", "a", "--script", "b"}, "--script can be given only once"},
        BadArgs{{"-e"}, "-e needs a value"},
        BadArgs{{"localhost"}, "'localhost' is not an address of the form HOST:PORT"},
        BadArgs{{":4000"}, "':4000' is not an address"},
        BadArgs{{"host:"}, "'host:' is not an address"}, BadArgs{{"host:0"}, "port 1 to 65535"},
        BadArgs{{"host:65536"}, "port 1 to 65535"},
        BadArgs{{"host:12ab"}, "'host:12ab' is not an address"},
        BadArgs{{"--console", "--json"},
                "--json is for run mode and can't be combined with --console"},
        BadArgs{{"127.0.0.1:4000", "-e", "put 1"}, "an address is for run mode"},
        BadArgs{{"--script", "s", "--count", "3"}, "--count is for run mode"},
        BadArgs{{"--reconnect", "--console"}, "--reconnect is for run mode"}));

struct ViewArgs {
  std::vector<std::string> args;
  std::string host;
  int port;
  std::vector<std::string> addresses;  // the trackers
};

class ViewOption : public ::testing::TestWithParam<ViewArgs> {};

TEST_P(ViewOption, TakesThePagesAddressThenTheTrackers) {
  HostOptions options = Parse(GetParam().args);
  // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(options.view.has_value());
  EXPECT_EQ(options.mode, HostMode::kRun);
  EXPECT_EQ(options.view->host, GetParam().host);
  EXPECT_EQ(options.view->port, GetParam().port);
  EXPECT_EQ(options.addresses, GetParam().addresses);
}

// A number alone changes just the port, so --view=9000 keeps 127.0.0.1. Brackets are stripped from
// an IPv6 host: [::1]:7 gives ::1 and 7. Port 0 is accepted here, though a tracker's address
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    Forms, ViewOption,
    ::testing::Values(ViewArgs{{"--view"}, "127.0.0.1", 8080, {}},
                      ViewArgs{{"--view=9000"}, "127.0.0.1", 9000, {}},
                      ViewArgs{{"--view=0"}, "127.0.0.1", 0, {}},
                      ViewArgs{{"--view=0.0.0.0:80", "h:1"}, "0.0.0.0", 80, {"h:1"}},
                      ViewArgs{{"--view=[::1]:7", "h:1", "k:2"}, "::1", 7, {"h:1", "k:2"}},
                      ViewArgs{{"--view", "--json", "h:1"}, "127.0.0.1", 8080, {"h:1"}},
                      ViewArgs{{"h:1", "--view"}, "127.0.0.1", 8080, {"h:1"}},
                      // A bare --view takes no word after it: a tracker's address stays one.
                      ViewArgs{{"--view", "127.0.0.1:7000"}, "127.0.0.1", 8080, {"127.0.0.1:7000"}},
                      ViewArgs{{"--view", "h:1", "k:2"}, "127.0.0.1", 8080, {"h:1", "k:2"}}));

// In the rows with a separate word after --view, that word is read as a tracker's address and
// refused as one; the message then suggests the equals form.
INSTANTIATE_TEST_SUITE_P(
    View, RefusesArguments,
    ::testing::Values(
        BadArgs{{"--view=65536"}, "--view=ADDR needs PORT or ADDR:PORT (port 0 to 65535), not"},
        BadArgs{{"--view=host:"}, "not 'host:'"}, BadArgs{{"--view=:80"}, "not ':80'"},
        BadArgs{{"--view=eighty"}, "not 'eighty'"}, BadArgs{{"--view=-1"}, "not '-1'"},
        BadArgs{{"--view", "9000"},
                "'9000' is not an address of the form HOST:PORT (port 1 to 65535); the page's own "
                "address goes with an equals sign: --view=9000"},
        BadArgs{{"--view", "0.0.0.0:0"}, "--view=0.0.0.0:0"},
        BadArgs{{"--view", "--console"}, "--view is for run mode"}));

TEST(HostOptions, HelpNamesEveryOption) {
  std::string help = HostHelpText();
  for (const char* option : {"--json", "--count", "--duration", "--reconnect", "--console",
                             "--script", "-e STATEMENT", "--xtra", "--help", "HOST:PORT", "--view",
                             "idle [N]", "run SECONDS", "put EXPR", "printer", "tracker"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The console's keys are this build's own (the Windows console has no Tab or Ctrl-D).
  const console::TerminalKeys keys = console::KeysOfTerminal();
  EXPECT_NE(help.find(keys.editing), std::string::npos) << help;
  EXPECT_NE(help.find(std::string("quit or ") + keys.end + " leaves"), std::string::npos) << help;
  // It reads in a terminal of 100 columns.
  for (size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    // Without this, a last line with no newline would leave end at npos, and end + 1 would wrap to
    // 0 and start the loop over. With it, start ends up past the size and the loop stops.
    if (end == std::string::npos) end = help.size();
    // Counts bytes, which equal columns only while the text is plain ASCII.
    EXPECT_LE(end - start, 100u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace zamu
