/*
 * A token bucket: time adds tokens up to the burst and a sent frame takes one. SlotFor() spends
 * nothing; Sent() does.
 */
#include "tools/touch_tracker/frame_pacer.h"

#include <algorithm>

namespace zamu {
namespace touch {

FramePacer::FramePacer(double perSecond, double burst)
    : perSecond_(perSecond), burst_(burst), tokens_(burst) {}

void FramePacer::Refill(Clock::time_point now) {
  if (now <= filled_) return;
  const double seconds = std::chrono::duration<double>(now - filled_).count();
  tokens_ = std::min(burst_, tokens_ + seconds * perSecond_);
  filled_ = now;
}

FramePacer::Clock::time_point FramePacer::SlotFor(Clock::time_point now) {
  Refill(now);
  if (tokens_ >= 1) return now;
  // With 0.25 tokens at 60 a second the wait is 0.75 / 60 s, or 12.5 ms, rounded up to a clock
  // tick.
  const std::chrono::duration<double> wait((1 - tokens_) / perSecond_);
  return now + std::chrono::ceil<Clock::duration>(wait);
}

void FramePacer::Sent(Clock::time_point now) {
  Refill(now);
  tokens_ = std::max(0.0, tokens_ - 1);
}

}  // namespace touch
}  // namespace zamu
