// zamu-host's console on a terminal, driven through a pseudo-terminal as a person types:
// history, Tab completion, help, Ctrl-C stopping a run, carriage returns shown as lines, quit
// and Ctrl-D.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/terminal_process.h"
#include "tests/zamu_host/zamu_host_process.h"

namespace zamu {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kWait(60000);

class TerminalConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(console_.Start(kZamuHost, {"--xtra", kXtra, "--console"}));
    ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
    ASSERT_TRUE(console_.WaitForLineMode(false, kWait)) << "no line editor";
  }

  // Types a line and waits for the output it must give and the next prompt.
  void Expect(const std::string& keys, const std::string& output) {
    ASSERT_TRUE(console_.Type(keys));
    ASSERT_TRUE(console_.WaitFor(output, kWait)) << "after " << keys << ":\n" << console_.screen();
    ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
    ASSERT_TRUE(console_.WaitForLineMode(false, kWait)) << "the editor did not come back";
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
  // new and methods complete with their parentheses, to statements that run as they stand.
  Expect("w = ne\t\r", "w = ne");  // the screen redraws the completion; the next line uses it
  Expect("put w.GetDirectorC\t\r", "-- \"UTF-8\"");
  Expect("put 1\x1b[D2\r", "-- 21");  // Left, then a key inserted before the 1
  console_.Type("quit\r");
  EXPECT_EQ(console_.WaitExit(kWait), 0) << console_.screen();
}

TEST_F(TerminalConsole, CtrlCStopsARunAndTheConsoleGoesOn) {
  // Ten minutes unless stopped. The line end's echo shows the line was taken (the characters'
  // echo alone does not: a Ctrl-C before the Enter is read drops the line at the prompt).
  ASSERT_TRUE(console_.Type("run 600\r"));
  ASSERT_TRUE(console_.WaitFor("run 600\r\n", kWait)) << console_.screen();
  ASSERT_TRUE(console_.WaitForLineMode(true, kWait)) << "the editor never handed the line over";
  ASSERT_TRUE(console_.Type("\x03"));
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime runs a signal's handler late, at the thread's next call it
  // intercepts, not when the signal comes: about one run in 40 under load, the terminal echoed
  // "^C" and the run went on for good (gdb: the main thread sleeping in the idle loop, or in
  // read at the prompt with the flag set after the read began). Only there is Ctrl-C pressed
  // once more, as a person would; every other build must stop at the first press.
  if (!console_.WaitFor("-- stopped", milliseconds(5000))) {
    ASSERT_TRUE(console_.Type("\x03"));
    ASSERT_TRUE(console_.WaitFor("-- stopped", kWait)) << console_.screen();
  }
#else
  ASSERT_TRUE(console_.WaitFor("-- stopped", kWait)) << console_.screen();
#endif
  ASSERT_TRUE(console_.WaitFor("> ", kWait)) << console_.screen();
  ASSERT_TRUE(console_.WaitForLineMode(false, kWait)) << "the editor did not come back";
  Expect("put 5\r", "-- 5");
  // At the prompt it drops the typed line (once the editor has it: its echo shows that).
  ASSERT_TRUE(console_.Type("abc"));
  ASSERT_TRUE(console_.WaitFor("abc", kWait)) << console_.screen();
  Expect("\x03", "^C");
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
  ASSERT_TRUE(console_.WaitForLineMode(false, kWait)) << "the editor did not come back";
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
