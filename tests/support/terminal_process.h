// A program run on a pseudo-terminal, as a person at a terminal runs it: keys go in, the
// screen's bytes come out, every wait bounded by a time-out.
#ifndef ZAMU_TESTS_SUPPORT_TERMINAL_PROCESS_H_
#define ZAMU_TESTS_SUPPORT_TERMINAL_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zamu {

class TerminalProcess {
 public:
  TerminalProcess() = default;
  ~TerminalProcess();  // kills and reaps a child still running
  TerminalProcess(const TerminalProcess&) = delete;
  TerminalProcess& operator=(const TerminalProcess&) = delete;

  bool Start(const std::string& program, const std::vector<std::string>& args);
  // Types the bytes (control keys as their bytes: "\x03" is Ctrl-C).
  bool Type(const std::string& keys);
  // Reads the screen's bytes until `text` appears after what earlier waits consumed; the
  // bytes up to and including it are consumed.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout);
  // Waits until the terminal is in line mode (canonical input: a statement runs) or not (a
  // line editor reads keys; its prompt is printed before it switches, so keys typed on seeing
  // the prompt may still meet the terminal's own line mode).
  bool WaitForLineMode(bool lineMode, std::chrono::milliseconds timeout);
  // Waits for the exit and answers the exit code, or -1 after the time-out or a signal.
  int WaitExit(std::chrono::milliseconds timeout);

  const std::string& screen() const { return screen_; }  // every byte read so far

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  size_t consumed_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_TERMINAL_PROCESS_H_
