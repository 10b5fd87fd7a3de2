/*
 * Signals become a byte in a pipe whose read end the program's waits can poll. InstallStopSignals
 * creates the pipe before it sets the handlers, as the handler writes to it. WaitForStop leaves
 * the byte unread, so later waits end at once as well. The first signal's number is kept for the
 * exit status.
 */
#include "tools/zamu-tracker/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace zamu {
namespace {

int stopPipe[2] = {-1, -1};
volatile sig_atomic_t firstStopSignal = 0;

void OnStopSignal(int signal) {
  // The handler may interrupt code that is about to read errno, which the write could change.
  int saved = errno;
  // Later signals don't replace the first: SIGTERM followed by SIGINT still exits with the
  // command's own status.
  if (firstStopSignal == 0) firstStopSignal = signal;
  char byte = 0;
  // Nonblocking: once the pipe holds a byte, more signals need not add any.
  ssize_t ignored = ::write(stopPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

bool InstallStopSignals(std::string* error) {
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction ignore = action;
  ignore.sa_handler = SIG_IGN;
  if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0 ||
      ::sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    *error = std::string("sigaction: ") + std::strerror(errno);
    return false;
  }
  return true;
}

int StopSignalFd() { return stopPipe[0]; }

void WaitForStop(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    int timeout = -1;
    if (seconds > 0) {
      // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of returning early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      // Capped to fit poll's int; a longer wait goes round the loop again.
      timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    pollfd fd = {stopPipe[0], POLLIN, 0};
    int n = ::poll(&fd, 1, timeout);
    if (n > 0) return;
    if (n < 0 && errno != EINTR) return;
  }
}

int ExitStatusAfterStop(int status) { return firstStopSignal == SIGINT ? 128 + SIGINT : status; }

}  // namespace zamu
