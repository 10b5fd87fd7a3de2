// Keeps the frame rate at or below a limit (60 a second) however many pages report: a bucket
// of two frames that refills at the rate, so that one page's animation frames, which come a
// little early or late, go out at once.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_FRAME_PACER_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_FRAME_PACER_H_

#include <chrono>

namespace zamu {
namespace touch {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(double perSecond = 60, double burst = 2);

  // The earliest time, `now` or later, at which a frame may go.
  Clock::time_point SlotFor(Clock::time_point now);
  // A frame went at `now` (which must be its slot or later).
  void Sent(Clock::time_point now);

 private:
  void Refill(Clock::time_point now);

  const double perSecond_;
  const double burst_;
  double tokens_;
  Clock::time_point filled_{};
};

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_FRAME_PACER_H_
