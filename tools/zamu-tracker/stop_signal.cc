/*
 * Holds the process's one stop bell and the waits on it. InstallStopSignals must come first: it
 * opens the bell that the platform's handlers raise, and WaitForStop then polls that bell's
 * handle.
 */
#include "tools/zamu-tracker/stop_signal.h"

#include <algorithm>
#include <chrono>

#include "tools/common/stop_bell.h"

namespace zamu {

namespace stop_signal_internal {
StopBell& Bell() {
  static StopBell bell;
  return bell;
}
}  // namespace stop_signal_internal

bool InstallStopSignals(std::string* error) {
  // The bell opens first, because a handler may run, and raise it, as soon as it is installed.
  return stop_signal_internal::Bell().Open(error) && stop_signal_internal::InstallHandlers(error);
}

SocketHandle StopSignalHandle() { return stop_signal_internal::Bell().watched(); }

void WaitForStop(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
  for (;;) {
    int timeout = -1;
    if (seconds > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      // The cap, about 12 days, keeps the value within int; a longer wait goes round the loop
      // again.
      timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
    }
    PollEntry bell = {StopSignalHandle(), kPollIn, 0};
    const int n = PollSockets(&bell, 1, timeout);
    if (n != 0) return;
  }
}

}  // namespace zamu
