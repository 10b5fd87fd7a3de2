/*
 * Drives a child process through the master side of a pseudo-terminal. Start forks it, Type writes
 * to it, and the waits share ReadSome, which appends whatever arrives to screen_. WaitFor moves
 * consumed_ past each match, so successive waits find texts in the order they were printed.
 * WaitForLineMode and WaitExit read while they wait too, and what they read stays in screen_ for a
 * later WaitFor.
 */
#include "tests/support/terminal_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/child_process.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TerminalProcess::~TerminalProcess() {
  KillAndReap(pid_);
  if (master_ >= 0) ::close(master_);
}

bool TerminalProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  struct winsize size = {};
  size.ws_row = 40;
  size.ws_col = 120;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) return false;
  // Only the child enters here. If exec fails, _exit ends it without running the exit handlers or
  // flushing the stdio buffers copied from the parent. Start returns true all the same, so that
  // failure shows up as exit code 127 from WaitExit.
  if (pid_ == 0) {
    ::setenv("TERM", "xterm", 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return true;
}

bool TerminalProcess::Type(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TerminalProcess::ReadSome(Clock::time_point deadline) {
  struct pollfd poller = {master_, POLLIN, 0};
  int ready = ::poll(&poller, 1, MillisLeft(deadline));
  if (ready <= 0) return false;
  char bytes[4096];
  ssize_t n = ::read(master_, bytes, sizeof bytes);
  if (n <= 0) return false;  // EIO once the child has closed the terminal
  screen_.append(bytes, static_cast<size_t>(n));
  return true;
}

bool TerminalProcess::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    // Searching all unconsumed bytes again after each read finds a text that arrives split over
    // two reads.
    size_t found = screen_.find(text, consumed_);
    if (found != std::string::npos) {
      consumed_ = found + text.size();
      return true;
    }
    if (!ReadSome(deadline)) return false;
  }
}

bool TerminalProcess::WaitForLineMode(bool lineMode, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    struct termios mode = {};
    if (::tcgetattr(master_, &mode) == 0 && ((mode.c_lflag & ICANON) != 0) == lineMode) return true;
    if (Clock::now() >= deadline) return false;
    // The mode changes without output to wake us: look again after a short wait for output.
    ReadSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
  }
}

int TerminalProcess::WaitExit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The child is reaped and the system may give its number to another process, so the
      // destructor must not use it. After a time-out pid_ stays set, and the destructor still
      // kills the child.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Clock::now() >= deadline) return -1;
    // Draining the terminal keeps a child that still writes from blocking; a short poll paces
    // the loop once it has nothing more to say.
    if (!ReadSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)))) continue;
  }
}

}  // namespace zamu
