// Sends the host's idle notifications at a steady rate, as an authoring host does while it
// waits: about 1000 a second. The clock is pluggable so tests can run the pace without waiting.
#ifndef ZAMU_TOOLS_ZAMU_HOST_IDLE_PACER_H_
#define ZAMU_TOOLS_ZAMU_HOST_IDLE_PACER_H_

#include <chrono>
#include <cstdint>

#include "stage/host.h"

namespace zamu {
namespace console {

class IdleClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~IdleClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepUntil(TimePoint when) = 0;
  // True once the user asked to stop; paced loops end early then.
  virtual bool Interrupted() = 0;
};

// The real clock; Interrupted reports Ctrl-C (see interrupt_flag.h).
class SteadyIdleClock : public IdleClock {
 public:
  TimePoint Now() override;
  void SleepUntil(TimePoint when) override;
  bool Interrupted() override;
};

inline constexpr int kIdleNotificationsPerSecond = 1000;

class IdlePacer {
 public:
  IdlePacer(stage::Host& host, IdleClock& clock, int perSecond = kIdleNotificationsPerSecond);

  // Sends one idle notification, then waits for the next slot. A pacer that fell far behind
  // (a slow handler) starts afresh instead of sending a burst.
  void Step();
  // Steps until `seconds` have passed or the clock reports an interrupt.
  void RunFor(double seconds);

  uint64_t sent() const { return sent_; }

 private:
  stage::Host& host_;
  IdleClock& clock_;
  const std::chrono::nanoseconds period_;
  IdleClock::TimePoint next_;
  bool started_ = false;
  uint64_t sent_ = 0;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_IDLE_PACER_H_
