#include "tools/zamu-host/interrupt_flag.h"

#include <atomic>

namespace zamu {
namespace console {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> interruptedBy{0};  // the signal that set the flag
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int signal) {
  interruptedBy.store(signal);
  interrupted.store(true);
#if defined(_WIN32)
  std::signal(signal, OnInterrupt);  // Windows puts the default back before calling a handler
#else
  (void)signal;
#endif
}

}  // namespace

#if defined(_WIN32)
// Windows has only the plain signal call; Ctrl-C arrives there as SIGINT.
ScopedInterruptCatcher::ScopedInterruptCatcher() {
  ClearInterrupt();
  oldInt_ = std::signal(SIGINT, OnInterrupt);
  oldTerm_ = std::signal(SIGTERM, OnInterrupt);
}

ScopedInterruptCatcher::~ScopedInterruptCatcher() {
  std::signal(SIGINT, oldInt_);
  std::signal(SIGTERM, oldTerm_);
}
#else
ScopedInterruptCatcher::ScopedInterruptCatcher() {
  ClearInterrupt();
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldInt_);
  sigaction(SIGTERM, &action, &oldTerm_);
}

ScopedInterruptCatcher::~ScopedInterruptCatcher() {
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
}
#endif

bool InterruptRequested() { return interrupted.load(); }

int ExitStatusAfterInterrupt(int status) {
  return interrupted.load() && interruptedBy.load() == SIGINT ? 128 + SIGINT : status;
}

void ClearInterrupt() {
  interrupted.store(false);
  interruptedBy.store(0);
}

}  // namespace console
}  // namespace zamu
