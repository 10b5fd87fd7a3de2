// A program that a test runs: started with posix_spawn, its stdout and stderr read through
// pipes, every wait bounded by a time-out. The program may be a Windows build run through an
// emulator (Wine), named by the environment: the win32 suite runs the tools' command-line tests
// so, natively, against the .exe files.
#ifndef ZAMU_TESTS_SUPPORT_CHILD_PROCESS_H_
#define ZAMU_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zamu {

// What a test starts for a program: the program itself, or an emulator with the program as its
// first argument.
struct ProgramUnderTest {
  std::string program;               // what is spawned
  std::vector<std::string> leading;  // arguments before the program's own
  bool emulated = false;  // a Windows program: its text output ends lines with CRLF, and a
                          // stop as Ctrl-C is SIGINT (Wine makes it the console's Ctrl-C)
};

// `native` itself, unless the environment variable `variable` names another program; then
// ZAMU_TEST_EMULATOR, when set, is the command (words split at spaces) that runs that one.
ProgramUnderTest ProgramFromEnvironment(const char* variable, const std::string& native);

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills and reaps a child that is still running.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with args (not counting the program itself); stdin is /dev/null.
  bool Start(const std::string& program, const std::vector<std::string>& args);
  // The same for a program under test. An emulated one's output reads as a native one's: its
  // CRLF line ends become LF.
  bool Start(const ProgramUnderTest& program, const std::vector<std::string>& args);

  // The next line of stdout without its newline; false at end of output or after the time-out.
  bool ReadLine(std::string* line, std::chrono::milliseconds timeout);
  // Waits until stderr holds `text` at or after offset `from`; false after the time-out.
  bool WaitForError(const std::string& text, size_t from, std::chrono::milliseconds timeout);

  bool Signal(int signal);
  pid_t pid() const { return pid_; }  // -1 when not running
  // Closes the reading end of the child's stdout, as a reader that stops early (head -1) does.
  void CloseOutput();

  // Waits for the child to exit, reading the rest of its output; false after the time-out.
  // *status is the wait status (WIFEXITED, WEXITSTATUS ...).
  bool WaitExit(std::chrono::milliseconds timeout, int* status);
  // Sends `signal` and waits as WaitExit does. Under ThreadSanitizer a signal that is lost is
  // sent once more (see the definition); every other build must stop at the first.
  bool StopWith(int signal, std::chrono::milliseconds timeout, int* status);

  const std::string& out() const { return out_; }  // all of stdout read so far
  const std::string& err() const { return err_; }  // all of stderr read so far

 private:
  // Reads whatever the pipes give until done() holds, both pipes end or the deadline passes.
  template <typename Done>
  void Pump(std::chrono::steady_clock::time_point deadline, Done done);

  pid_t pid_ = -1;
  bool crlf_ = false;  // output lines end with CRLF, to be read as LF
  int outFd_ = -1, errFd_ = -1;
  std::string out_, err_;
  size_t lineStart_ = 0;  // where the next unread line of out_ begins
};

// What both kinds of child (this one, and TerminalProcess on a pseudo-terminal) need: the
// milliseconds left until a deadline (0 once past), for poll; and the end of a child still
// running, killed and reaped.
int MillisLeft(std::chrono::steady_clock::time_point deadline);
void KillAndReap(pid_t pid);

struct ProgramResult {
  bool exited = false;  // ran to its end on its own, within the time-out
  int exitCode = -1;
  std::string out, err;
};

// Runs a program to its end; one that outlives the time-out is killed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout);
ProgramResult RunProgram(const ProgramUnderTest& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout);

// The words that start a program under test, for a shell command line ("$@").
std::vector<std::string> CommandWords(const ProgramUnderTest& program);

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_CHILD_PROCESS_H_
