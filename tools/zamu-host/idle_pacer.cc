/*
 * Sends idle notifications on a schedule: each slot is computed from the slot before, not from
 * when the last call returned, so short delays are made up and the average rate holds.
 */
#include "tools/zamu-host/idle_pacer.h"

#include <thread>

#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace console {

IdleClock::TimePoint SteadyIdleClock::Now() { return std::chrono::steady_clock::now(); }

void SteadyIdleClock::SleepUntil(TimePoint when) { std::this_thread::sleep_until(when); }

bool SteadyIdleClock::Interrupted() { return InterruptRequested(); }

IdlePacer::IdlePacer(stage::Host& host, IdleClock& clock, int perSecond)
    : host_(host),
      clock_(clock),
      period_(std::chrono::nanoseconds(std::chrono::seconds(1)) / perSecond) {}

void IdlePacer::Step() {
  IdleClock::TimePoint now = clock_.Now();
  // At 1000 a second the limit is 50 ms: a pacer 30 ms late catches up by steps that don't wait,
  // while one 60 ms late starts again from now.
  if (!started_ || now - next_ > 50 * period_) next_ = now;
  started_ = true;
  host_.PumpIdle(1);
  ++sent_;
  next_ += period_;
  clock_.SleepUntil(next_);
}

void IdlePacer::RunFor(double seconds) {
  auto span =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  IdleClock::TimePoint end = clock_.Now() + span;
  while (clock_.Now() < end && !clock_.Interrupted()) Step();
}

}  // namespace console
}  // namespace zamu
