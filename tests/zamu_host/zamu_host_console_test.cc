// zamu-host's console mode and its command line: a script that uses every property and method
// of the object, the built-in names, failing statements, and bad arguments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/zamu_host/zamu_host_process.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// A file that is removed when the test ends.
class TempFile {
 public:
  // Creates the file and writes the text in full before returning, so a program started afterwards
  // can read it by its path.
  explicit TempFile(const std::string& text) {
    // mkstemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/zamu_host_test_XXXXXX";
    int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file.
    std::ofstream(path_) << text;
  }
  // Runs on an early return from a failed ASSERT too. The object must outlive the program that
  // reads the file.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Joins the statements of a table into one script, runs it in a single host process, and matches
// the output line by line against the patterns of the same table.
TEST(ZamuHostConsole, AScriptUsesEveryPropertyAndMethod) {
  ZamuTrackerProcess tracker;
  // Port 0 lets the system choose a free port; the one in use is read back through address().
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "100"}));
  RefusingLoopbackPort refused;
  // The added quotes make each address a string literal in the script's language.
  const std::string good = "\"" + tracker.address() + "\"";
  const std::string bad = "\"" + refused.address() + "\"";

  // Each statement, then the lines it must print (ECMAScript patterns, whole lines).
  const std::string any = R"([\s\S]*)";  // the interface text holds carriage returns
  // The rows share one object, so their order matters. DirectorCode set to 5 reads back as ""
  // until it is set again. The first Open gets CID 1, the refused one reports CID 0, and the next
  // good one gets CID 2, which ConnectionList shows first. A row with an empty list must print
  // nothing, since an extra line would push the later ones off their patterns.
  const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
      {"-- every property and method of a VEV object", {}},
      {"v = new()", {}},
      {"put v", {R"(-- < VEV -?\d+>)"}},
      {"put v.DirectorCode", {R"(-- "UTF-8")"}},
      {"put v.GetDirectorCode()", {R"(-- "UTF-8")"}},
      {"put v.GetAt(\"DirectorCode\")", {R"(-- "UTF-8")"}},
      {"put v.GetAt(#DirectorCode)", {R"(-- error: 0x800407DF NoSuchMethod)"}},
      {"put v.SetDirectorCode(\"UTF-8\")", {R"(-- 1)"}},
      {"v.DirectorCode = 5", {}},
      {"put v.DirectorCode", {R"(-- "")"}},
      {"v.DirectorCode = \"UTF-8\"", {}},
      {"put v.DirectorCode", {R"(-- "UTF-8")"}},
      {"put v.interface",
       {"-- \"" + any + R"(Open\(hostname:STRING\):INT\rReactor_Run\(\):INT\r)" + any + "\""}},
      {"put v.Interface()", {"-- \"" + any + R"(-CIDcount:INT\r-ConnectionList:LIST\r")"}},
      {"put v.IID", {R"(-- \{8D589EEB-B36F-4F20-9BFB-6185D5F8F2F9\})"}},
      {"put v.IID_ptr", {R"(-- -?\d+)"}},
      {"put v.Pointer", {R"(-- -?\d+)"}},
      {"put v.Ppointer", {R"(-- -?\d+)"}},
      {"put v.CIDcount", {R"(-- 0)"}},
      {"put v.ConnectionList", {R"(-- \[\])"}},
      {"put v.GetConnectionList()", {R"(-- \[\])"}},
      // A property that exists but cannot be read (or written) says so; one that does not, not.
      {"put v.ScriptObject",
       {R"(-- error: 0x800407D5 NoSuchProperty \(ScriptObject is write-only: a script sets it )"
        R"(but cannot read it back\))"}},
      {"put v.ondata",
       {R"(-- error: 0x800407D5 NoSuchProperty \(OnData is write-only: a script sets it but )"
        R"(cannot read it back\))"}},
      {"put v.Nothing", {R"(-- error: 0x800407D5 NoSuchProperty)"}},
      {"v.CIDcount = 1",
       {R"(-- error: 0x800407D5 NoSuchProperty \(CIDcount is read-only: a script reads it but )"
        R"(cannot set it\))"}},
      {"v.Nothing = 1", {R"(-- error: 0x800407D5 NoSuchProperty)"}},
      {"put v.SetAt(\"CIDcount\", 1)", {R"(-- error: 0x800407D5 NoSuchProperty)"}},
      {"put v.SetAt(#CIDcount, 1)", {R"(-- error: 0x800407DF NoSuchMethod)"}},
      {"put v.foo()", {R"(-- error: 0x800407DF NoSuchMethod)"}},
      // Where events go: each way of choosing the handler, seen in the next delivery.
      {"put v.SetScriptObject(printer)", {R"(-- <Void>)"}},
      {"v.ScriptObject = printer", {}},
      {"put v.onData(#onEvent)", {R"(-- <Void>)"}},
      {"put v.Open(" + good + ")", {R"(-- 0)"}},
      {"idle", {R"(-- onEvent: \[#CMD: 0, #CID: 1\])"}},
      {"put v.onData(\"onData\")", {R"(-- <Void>)"}},  // not a symbol: nothing changes
      {"put v.Open(" + bad + ")", {R"(-- -1)"}},
      {"idle", {R"(-- onEvent: \[#CMD: 1, #CID: 0\])"}},
      {"put v.SetAt(\"OnData\", #onData)", {R"(-- <Void>)"}},
      {"put v.Open(" + good + ")", {R"(-- 0)"}},
      {"idle 3", {R"(-- onData: \[#CMD: 0, #CID: 2\])"}},  // and nothing more is queued
      {"put v.CIDcount", {R"(-- 2)"}},
      {"put v.ConnectionList",
       {R"(-- \[\[#CID: 2, #IP: ")" + Escaped(tracker.address()) + R"("\], \[#CID: 1, #IP: ")" +
        Escaped(tracker.address()) + R"("\]\])"}},
      {"put v.GetAt(\"CIDcount\")", {R"(-- 2)"}},
      {"v.OnData = #onFrame", {}},
      {"put v.reactor_run()", {R"(-- -?\d+)"}},
  };
  std::string script;
  std::vector<std::string> patterns;
  for (const auto& [statement, printed] : steps) {
    script += statement + "\n";
    // Flattens the expected lines, so pattern i belongs to output line i whichever statement
    // printed it.
    patterns.insert(patterns.end(), printed.begin(), printed.end());
  }
  // Frames now arrive on the network thread; how many within the run is not fixed.
  script += "run 0.5\nv = void\nput v\n";

  TempFile file(script);
  ProgramResult host = RunHost({"--script", file.path()});
  ASSERT_TRUE(host.exited) << host.err;
  // The object's own errors, such as NoSuchMethod, are printed as results on standard output. They
  // don't count as failed statements, so the exit code stays 0 and standard error stays empty.
  EXPECT_EQ(host.exitCode, 0) << host.err;
  EXPECT_EQ(host.err, "");

  std::vector<std::string> lines = Lines(host.out);
  // The extra one is the line of the final "put v". This must stop the test, because the loop
  // below indexes lines without checking the size.
  ASSERT_GE(lines.size(), patterns.size() + 1) << host.out;
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i])))
        << "line " << i + 1 << ": " << lines[i] << "\nexpected: " << patterns[i];
  }
  const std::regex frame(R"(-- onFrame: \[#CMD: 3, #CID: [12], #VEV: \[.*\]\])");
  // Starts after the fixed lines and leaves out the last one. What lies between must be frames
  // from either connection, and there may be none.
  for (size_t i = patterns.size(); i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], frame)) << "line " << i + 1 << ": " << lines[i];
  }
  // The script's closing "v = void" empties the variable before it is printed.
  EXPECT_EQ(lines.back(), "-- <Void>");
}

TEST(ZamuHostConsole, TrackerNamesTheBuiltInTracker) {
  // The name tracker is used without being assigned first, and Open must accept its value as an
  // address. The last statement tries to assign to it inside a put, which doesn't parse.
  ProgramResult host =
      RunHost({"-e", "v = new()", "-e", "v.ScriptObject = printer", "-e", "v.OnData = #onData",
               "-e", "put v.Open(tracker)", "-e", "idle", "-e", "put tracker = void"});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 1) << host.err;  // the last statement fails
  EXPECT_EQ(host.out, "-- 0\n-- onData: [#CMD: 0, #CID: 1]\n");
  // 6 is the statement's place among the -e options and 13 the column of '=' in "put tracker =
  // void". The output of the earlier statements is kept although this one fails.
  EXPECT_TRUE(Contains(host.err, "-e:6:13: error: unexpected '='")) << host.err;
}

TEST(ZamuHostConsole, BadStatementsAreReportedAndTheScriptGoesOn) {
  TempFile file(
      "put 1\n"
      "put [1, 2\n"
      "v = new()\n"
      "put v.Open(nothing)\n"
      "put 2\n"
      "v..x = 1\n");
  ProgramResult host = RunHost({"--script", file.path()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 1);
  EXPECT_EQ(host.out, "-- 1\n-- 2\n");
  // Columns count from 1. "put [1, 2" has 9 characters, so an error at its end is at column 10,
  // and the caret follows 13 spaces: 4 of indent and 9 of statement. The whole text is compared,
  // so a change of wording or spacing in the reports must be made here too.
  EXPECT_EQ(host.err, file.path() +
                          ":2:10: error: expected ',' between list elements, found the end of "
                          "the statement\n"
                          "    put [1, 2\n"
                          "             ^\n" +
                          file.path() +
                          ":4:12: error: no variable named 'nothing' (assign one first: "
                          "nothing = ...)\n"
                          "    put v.Open(nothing)\n"
                          "               ^\n" +
                          file.path() +
                          ":6:3: error: expected a property or method name after '.', "
                          "found '.'\n"
                          "    v..x = 1\n"
                          "      ^\n");
}

TEST(ZamuHostConsole, OutOfMemoryFailsTheStatementAndTheConsoleGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
  // A list that holds itself 2^40 times over: printing it needs far more than the limit.
  std::string script = "a = [1]\n";
  // Each round builds a new list whose two elements are both the previous value, so the printed
  // size doubles while the script itself stays short.
  for (int i = 0; i < 40; ++i) script += "a = [a, a]\n";
  script += "put a\nput 2\na = void\n";
  TempFile file(script);
  // ulimit -v counts in units of 1024 bytes, so this allows roughly 200 MB of address space. The
  // limit is set in a shell, not in the test's own process, and exec then replaces that shell with
  // the host, which inherits the limit and gives its own exit status. The arguments after the
  // command text become $0, $1 and $2.
  ProgramResult r =
      RunProgram("/bin/sh",
                 {"-c", "ulimit -v 200000 && exec \"$0\" --xtra \"$1\" --script \"$2\"", kZamuHost,
                  kXtra, file.path()},
                 kPatience);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, ":42:1: error: out of memory")) << r.err;
  // Nothing of the failed put may reach the output, while the statement after it still prints.
  EXPECT_EQ(r.out, "-- 2\n");
#endif
}

TEST(ZamuHostConsole, AGoodScriptExitsZeroAndConsoleReadsStandardInput) {
  // A comment and an empty statement both succeed and print nothing, so they leave the exit code
  // at 0.
  ProgramResult script = RunHost({"-e", "put [#a: 1]", "-e", "-- nothing", "-e", ""});
  ASSERT_TRUE(script.exited);
  EXPECT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(script.out, "-- [#a: 1]\n");

  // Standard input is empty here, and no terminal: no prompt, nothing to run.
  ProgramResult console = RunHost({"--console"});
  ASSERT_TRUE(console.exited);
  EXPECT_EQ(console.exitCode, 0) << console.err;
  EXPECT_EQ(console.out, "");
}

// A refused command line with its full reason. The text is compared for equality, so a fragment
// won't do as it does in the parser's own tests.
struct BadCommandLine {
  std::vector<std::string> args;
  const char* message;
};

class RefusedCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(RefusedCommandLine, ExitsTwoWithTheReason) {
  ProgramResult host = RunProgram(kZamuHost, GetParam().args, kPatience);
  ASSERT_TRUE(host.exited);
  // Exit code 2 is for misuse of the command line; failed statements and unreadable files give 1.
  EXPECT_EQ(host.exitCode, 2) << host.err;
  EXPECT_EQ(host.out, "");
  // The reason is wrapped in the program's name and a pointer to --help, and nothing else may be
  // printed.
  EXPECT_EQ(host.err, std::string("zamu-host: ") + GetParam().message +
                          "\nRun 'zamu-host --help' for usage.\n");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedCommandLine,
    ::testing::Values(
        BadCommandLine{{"--frobnicate"}, "unknown option '--frobnicate'"},
        BadCommandLine{{"--count", "none"},
                       "--count needs a whole number of events, at least 1, not 'none'"},
        BadCommandLine{{"--duration"}, "--duration needs a value"},
        BadCommandLine{{"127.0.0.1"},
                       "'127.0.0.1' is not an address of the form HOST:PORT (port 1 to 65535)"},
        BadCommandLine{{"--console", "--json"},
                       "--json is for run mode and can't be combined with --console (console "
                       "mode)"}));

// Failures that are no misuse of the command line exit 1; a console fed from a pipe fails on a
// failed statement as a script does.
TEST(ZamuHostCommandLine, FailuresExitOne) {
  // The option is well formed and the file is missing, so this gives exit code 1 and a message
  // without the usage hint.
  ProgramResult missing = RunHost({"--script", "/nonexistent/zamu.script"});
  ASSERT_TRUE(missing.exited);
  EXPECT_EQ(missing.exitCode, 1) << missing.err;
  EXPECT_EQ(missing.err,
            "zamu-host: cannot read /nonexistent/zamu.script: No such file or directory\n");

  TempFile piped("put 1\nput (\nput 2\n");
  // The shell opens the file as the host's standard input, so the console reads statements from
  // something that is no terminal.
  ProgramResult console = RunProgram(
      "/bin/sh", {"-c", "\"$0\" --xtra \"$1\" --console < \"$2\"", kZamuHost, kXtra, piped.path()},
      kPatience);
  ASSERT_TRUE(console.exited);
  EXPECT_EQ(console.exitCode, 1) << console.err;
  // "put (" on the second line fails, yet the third still runs; the failure shows in the exit
  // code.
  EXPECT_EQ(console.out, "-- 1\n-- 2\n");
}

TEST(ZamuHostCommandLine, VersionNamesTheProgramAndTheCommit) {
  ProgramResult host = RunProgram(kZamuHost, {"--version"}, kPatience);
  ASSERT_TRUE(host.exited);
  EXPECT_EQ(host.exitCode, 0);
  // rfind limited to position 0 answers 0 just when the text begins with these words.
  EXPECT_EQ(host.out.rfind("zamu-host ", 0), 0u) << host.out;
  EXPECT_TRUE(Contains(host.out, "(commit ")) << host.out;
}

TEST(ZamuHostCommandLine, HelpListsTheModesAndExitsZero) {
  ProgramResult host = RunProgram(kZamuHost, {"--help"}, kPatience);
  ASSERT_TRUE(host.exited);
  EXPECT_EQ(host.exitCode, 0);
  for (const char* part : {"Run mode", "Console mode", "--json", "--reconnect", "--script"}) {
    EXPECT_TRUE(Contains(host.out, part)) << part;
  }
}

TEST(ZamuHostCommandLine, AnXtraThatDoesNotLoadExitsOne) {
  // The file exists and can be read, so the failure comes from loading it and not from the search
  // for a path.
  TempFile notALibrary("not a shared library\n");
  ProgramResult host =
      RunProgram(kZamuHost, {"--xtra", notALibrary.path(), "-e", "put 1"}, kPatience);
  ASSERT_TRUE(host.exited);
  EXPECT_EQ(host.exitCode, 1);
  // "put 1" would have printed "-- 1", so empty output shows that no statement ran once loading
  // had failed.
  EXPECT_EQ(host.out, "");
  EXPECT_TRUE(Contains(host.err, "zamu-host: cannot load the xtra " + notALibrary.path()))
      << host.err;
}

}  // namespace
}  // namespace zamu
