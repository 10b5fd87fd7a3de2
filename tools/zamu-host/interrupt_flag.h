// Ctrl-C (SIGINT) and SIGTERM as a flag that long loops poll, so they end cleanly: the object
// is disposed and the summary printed instead of the process dying mid-call.
#ifndef ZAMU_TOOLS_ZAMU_HOST_INTERRUPT_FLAG_H_
#define ZAMU_TOOLS_ZAMU_HOST_INTERRUPT_FLAG_H_

#include <csignal>

namespace zamu {
namespace console {

// While one lives, SIGINT and SIGTERM set the flag instead of ending the process; the previous
// dispositions come back when it goes. The flag starts cleared.
class ScopedInterruptCatcher {
 public:
  ScopedInterruptCatcher();
  ~ScopedInterruptCatcher();
  ScopedInterruptCatcher(const ScopedInterruptCatcher&) = delete;
  ScopedInterruptCatcher& operator=(const ScopedInterruptCatcher&) = delete;

 private:
#if defined(_WIN32)
  void (*oldInt_)(int);
  void (*oldTerm_)(int);
#else
  struct sigaction oldInt_;
  struct sigaction oldTerm_;
#endif
};

bool InterruptRequested();
// The exit status for a run that ended with the flag set: 130 (128 + SIGINT, as shells expect)
// after Ctrl-C; otherwise (no interrupt, or SIGTERM, a stop asked for) `status`.
int ExitStatusAfterInterrupt(int status);
// Clears the flag, so that a console goes on after Ctrl-C stopped one statement.
void ClearInterrupt();

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_INTERRUPT_FLAG_H_
