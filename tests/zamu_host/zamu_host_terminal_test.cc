// zamu-host's console on a terminal, driven through a pseudo-terminal as a person types:
// history, Tab completion, help, Ctrl-C stopping a run, carriage returns shown as lines, quit
// and Ctrl-D.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/zamu_host/terminal_process.h"
#include "tests/zamu_host/zamu_host_process.h"

namespace zamu {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kWait(20000);

class TerminalConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(console_.Start(kZamuHost, {"--xtra", kXtra, "--console"}));
    ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
  }

  // Types a line and waits for the output it must give and the next prompt.
  void Expect(const std::string& keys, const std::string& output) {
    ASSERT_TRUE(console_.Type(keys));
    ASSERT_TRUE(console_.WaitFor(output, kWait)) << "after " << keys << ":\n" << console_.screen();
    ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
  }

  TerminalProcess console_;
};

TEST_F(TerminalConsole, EditsRecallsAndCompletesLines) {
  Expect("x = 41\r", "x = 41");
  Expect("put x\r", "-- 41");
  Expect("\x1b[A\r", "-- 41");  // Up brings back "put x"
  Expect("v = new()\r", "v = new()");
  Expect("put v.DirectorC\t\r", "-- \"UTF-8\"");  // Tab completes the property
  Expect("pu\t7\r", "-- 7");                      // and a keyword, with the space after it
  Expect("put 1\x1b[D2\r", "-- 21");              // Left, then a key inserted before the 1
  console_.Type("quit\r");
  EXPECT_EQ(console_.WaitExit(kWait), 0) << console_.screen();
}

TEST_F(TerminalConsole, CtrlCStopsARunAndTheConsoleGoesOn) {
  // Ten minutes unless stopped; a Ctrl-C that comes as early as the line's echo stops it too.
  ASSERT_TRUE(console_.Type("run 600\r"));
  ASSERT_TRUE(console_.WaitFor("run 600", kWait)) << console_.screen();
  ASSERT_TRUE(console_.Type("\x03"));
  ASSERT_TRUE(console_.WaitFor("-- stopped", kWait)) << console_.screen();
  ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
  Expect("put 5\r", "-- 5");
  Expect("abc\x03", "^C");  // at the prompt it drops the typed line
  Expect("put 6\r", "-- 6");
  console_.Type("\x04");  // Ctrl-D
  EXPECT_EQ(console_.WaitExit(kWait), 0) << console_.screen();
}

TEST_F(TerminalConsole, HelpAndTextWithCarriageReturnsReadAsLines) {
  Expect("help\r", "reactor_run");
  Expect("v = new()\r", "v = new()");
  ASSERT_TRUE(console_.Type("put v.interface\r"));
  ASSERT_TRUE(console_.WaitFor("-- \"", kWait)) << console_.screen();
  ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
  const std::string& screen = console_.screen();
  size_t start = screen.find("-- \"");
  std::string text = screen.substr(start, screen.rfind("> ") - start);
  EXPECT_NE(text.find("Open"), std::string::npos) << text;
  // Every carriage return is part of a line end: the terminal's own "\r\n".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      EXPECT_EQ(text.substr(i, 2), "\r\n") << "at " << i << " of " << text;
    }
  }
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

}  // namespace
}  // namespace zamu
