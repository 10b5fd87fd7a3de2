// Stop signals on POSIX: SIGINT and SIGTERM raise the bell (a pipe, written from the handler);
// SIGPIPE is ignored, so that a reader that went shows as a failed write.
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "tools/common/stop_bell.h"
#include "tools/zamu-tracker/stop_signal.h"

namespace zamu {
namespace {

volatile sig_atomic_t firstStopSignal = 0;

void OnStopSignal(int signal) {
  if (firstStopSignal == 0) firstStopSignal = signal;
  stop_signal_internal::Bell().Raise();
}

}  // namespace

bool stop_signal_internal::InstallHandlers(std::string* error) {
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

int ExitStatusAfterStop(int status) { return firstStopSignal == SIGINT ? 128 + SIGINT : status; }

}  // namespace zamu
