/*
 * Paces a callback on the calling thread against the monotonic clock: PumpFor keeps the next
 * deadline in integer nanoseconds and SleepUntil waits for it.
 */
#include "bench/idle_pump.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

namespace zamu {
namespace bench {
namespace {

int64_t NowNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t nanos) {
  const timespec at{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
  // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

double NowSeconds() { return 1e-9 * static_cast<double>(NowNanos()); }

long PumpFor(double seconds, const std::function<void()>& tick, double hz) {
  const int64_t period = static_cast<int64_t>(1e9 / hz);
  const int64_t end = NowNanos() + static_cast<int64_t>(seconds * 1e9);
  int64_t next = NowNanos();
  long ticks = 0;
  while (next < end) {
    SleepUntil(next);
    tick();
    ++ticks;
    next += period;
    const int64_t now = NowNanos();
    // At 1000 Hz, a tick due at 5 ms that ends at 7.4 ms runs next at 7.4.
    if (next < now) next = now;  // behind: skip, as a busy host would
  }
  return ticks;
}

}  // namespace bench
}  // namespace zamu
