// The host's idle notifications at a steady rate, on the calling thread.
#ifndef ZAMU_BENCH_IDLE_PUMP_H_
#define ZAMU_BENCH_IDLE_PUMP_H_

#include <functional>

namespace zamu {
namespace bench {

inline constexpr double kPumpHz = 1000;

// Calls `tick` every 1/hz seconds for `seconds`, on absolute deadlines so that one slow tick
// does not shift the rest; a tick that is late is not made up for. Answers the ticks made.
long PumpFor(double seconds, const std::function<void()>& tick, double hz = kPumpHz);

// Seconds on the monotonic clock.
double NowSeconds();

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_IDLE_PUMP_H_
