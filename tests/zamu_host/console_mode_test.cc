// Console mode's statement sources: -e statements, a script file and the terminal, in that
// order, and the exit status each gives when a statement fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stage/host.h"
#include "tools/zamu-host/console_mode.h"
#include "tools/zamu-host/console_sandbox.h"
#include "tools/zamu-host/console_session.h"
#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace {

// A script file that is removed when the test ends.
class ScriptFile {
 public:
  // Creates the file under a name of its own, so that tests running at the same time do not share
  // one.
  explicit ScriptFile(const std::string& text) {
    // A writable array, because mkstemp replaces the six X characters in place; the path can be
    // copied only after that call.
    char name[] = "/tmp/zamu_host_console_XXXXXX";
    int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it,
    // so the whole text is on disk before a console reads it.
    std::ofstream(path_) << text;
  }
  ~ScriptFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The session is built from the members declared above it, so it must stay last: members are
// constructed in the order they are declared and destroyed in reverse.
struct Console {
  stage::Host host;
  std::ostringstream out, errors;
  console::InstantIdleClock clock;
  console::Session session{host, nullptr, out, errors, clock};

  // The second argument stands in for standard input. It is empty by default, so a read meets the
  // end at once.
  int Run(const ConsoleInput& input, const std::string& terminal = "") {
    std::istringstream in(terminal);
    return RunConsole(session, input, in, out, errors);
  }
};

// One session serves the three sources: x is set by a command line statement and can still be read
// at the terminal. The file's CRLF ending, comment and blank line neither print nor fail.
TEST(ConsoleMode, RunsCommandLineThenFileThenTerminal) {
  ScriptFile script("put 2\r\n-- a comment\n\nput 3\n");
  Console console;
  ConsoleInput input;
  // The second entry holds two statements, split at the line break.
  input.statements = {"put 1", "x = 9\nput x"};
  input.scriptFile = script.path();
  input.terminal = true;
  EXPECT_EQ(console.Run(input, "put 4\nput x\n"), 0);
  EXPECT_EQ(console.out.str(), "-- 1\n-- 9\n-- 2\n-- 3\n-- 4\n-- 9\n");
  EXPECT_EQ(console.errors.str(), "");
}

TEST(ConsoleMode, AFailedFileStatementIsReportedWithItsLineAndFailsTheRun) {
  ScriptFile script("put 1\nput missing\nput 3\n");
  Console console;
  ConsoleInput input;
  input.scriptFile = script.path();
  EXPECT_EQ(console.Run(input), 1);
  EXPECT_EQ(console.out.str(), "-- 1\n-- 3\n");  // it went on
  // rfind with position 0 can match only at the very start, so this tests a prefix and leaves the
  // rest of the report open.
  EXPECT_EQ(
      console.errors.str().rfind(script.path() + ":2:5: error: no variable named 'missing'", 0), 0u)
      << console.errors.str();
}

TEST(ConsoleMode, AFailedCommandLineStatementFailsTheRun) {
  Console console;
  ConsoleInput input;
  input.statements = {"put 1", "put (", "put 2"};
  EXPECT_EQ(console.Run(input), 1);
  EXPECT_EQ(console.out.str(), "-- 1\n-- 2\n");
  // The 2 counts the command line statements, and column 6 is one past the five characters of "put
  // (", where the expression should have begun.
  EXPECT_EQ(console.errors.str().rfind("-e:2:6: error: expected an expression", 0), 0u)
      << console.errors.str();
}

TEST(ConsoleMode, FailuresTypedInteractivelyAreOnlyReported) {
  Console console;
  std::istringstream typed("put (\nput 5\n");
  console::StreamLineSource lines(typed, console.out, /*prompt=*/true);
  ConsoleInput input;
  input.terminal = true;
  input.interactive = true;
  // Statements come from this source instead of the stream that Run passes, which is empty here.
  // The source writes its prompts to the same output as the console.
  input.lines = &lines;
  EXPECT_EQ(console.Run(input), 0);
  // The first prompt is followed by the failing line, whose report goes to the error stream; the
  // second by the line that prints 5; the third meets the end of input, which adds a line break.
  EXPECT_EQ(console.out.str(), "> > -- 5\n> \n");
  EXPECT_EQ(console.errors.str().rfind("<stdin>:1:6: error:", 0), 0u) << console.errors.str();
}

// Typed input with a Ctrl-C at the prompt: the first read raises SIGINT and then either ends,
// as a read the signal cut short, or goes on to the text typed after it.
class CtrlCAtThePrompt : public std::streambuf {
 public:
  CtrlCAtThePrompt(bool cutShort, std::string typed) : cutShort_(cutShort), typed_(typed) {}

 protected:
  int_type underflow() override {
    if (!raised_) {
      raised_ = true;
      std::raise(SIGINT);
      if (cutShort_) return traits_type::eof();
    }
    if (served_) return traits_type::eof();
    served_ = true;
    setg(typed_.data(), typed_.data(), typed_.data() + typed_.size());
    return traits_type::to_int_type(typed_[0]);
  }

 private:
  bool cutShort_;
  std::string typed_;
  bool raised_ = false;
  bool served_ = false;
};

// Ctrl-C at the prompt asks again and stops nothing typed after it, whether it cut the read
// short or the read went on.
TEST(ConsoleMode, CtrlCAtThePromptIsForThePrompt) {
  for (bool cutShort : {true, false}) {
    SCOPED_TRACE(cutShort ? "the read cut short" : "the read went on");
    console::ScopedInterruptCatcher interrupts;
    Console console;
    CtrlCAtThePrompt typed(cutShort, "put 7\n");
    std::istream in(&typed);
    console::StreamLineSource lines(in, console.out, /*prompt=*/true);
    ConsoleInput input;
    input.terminal = true;
    input.interactive = true;
    input.lines = &lines;
    EXPECT_EQ(console.Run(input), 0);
    EXPECT_EQ(console.out.str(), cutShort ? "> \n> -- 7\n> \n" : "> -- 7\n> \n");
    EXPECT_FALSE(console::InterruptRequested());
  }
}

// Piped statements fail the run as a script does; quit ends any source; help prints the
// statements and the object's members; "-" is a script on standard input.
TEST(ConsoleMode, StatusAndTheConsolesOwnWords) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    // Empty for no script; a single "-" reads the script from stdinText.
    const char* scriptFile;
    bool terminal;
    const char* stdinText;
    int status;
    const char* out;  // the whole output, or a part of it when it starts with '~'
  } cases[] = {
      {"piped failure", {}, "", true, "put (\nput 5\n", 1, "-- 5\n"},
      {"piped success", {}, "", true, "put 5\n", 0, "-- 5\n"},
      {"quit in -e", {"put 1", "quit", "put 2"}, "", true, "put 3\n", 0, "-- 1\n"},
      {"quit keeps a failure", {"put (", "QUIT"}, "", false, "", 1, ""},
      {"quit at the terminal", {}, "", true, "put 1\n  quit  \nput 2\n", 0, "-- 1\n"},
      {"script from stdin", {}, "-", false, "put 7\nput (\n", 1, "-- 7\n"},
      {"help", {"help"}, "", false, "", 0, "~ConnectionList"},
  };
  // A quit among the command line statements ends the whole run, so the terminal's "put 3" is not
  // executed. A quit after a failure keeps status 1, and the word is accepted in capitals or with
  // spaces around it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each row, so that no variable, output or failure carries over to the next.
    Console console;
    ConsoleInput input;
    input.statements = c.statements;
    input.scriptFile = c.scriptFile;
    input.terminal = c.terminal;
    EXPECT_EQ(console.Run(input, c.stdinText), c.status);
    if (c.out[0] == '~') {
      EXPECT_NE(console.out.str().find(c.out + 1), std::string::npos) << console.out.str();
      EXPECT_NE(console.out.str().find("reactor_run"), std::string::npos);
    } else {
      EXPECT_EQ(console.out.str(), c.out);
    }
  }
}

// The run fails and names the path. CanReadFile answers the same question without running
// anything, and must give a reason along with its false.
TEST(ConsoleMode, AnUnreadableFileFails) {
  Console console;
  ConsoleInput input;
  input.scriptFile = "/nonexistent/zamu-script";
  EXPECT_EQ(console.Run(input), 1);
  EXPECT_NE(console.errors.str().find("cannot read /nonexistent/zamu-script"), std::string::npos);
  std::string why;
  EXPECT_FALSE(CanReadFile("/nonexistent/zamu-script", &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace zamu
