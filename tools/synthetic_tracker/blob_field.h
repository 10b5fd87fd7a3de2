// Synthetic blobs for a test tracker: they glide over the unit square on gentle arcs, bounce off
// its edges, keep their id while they live, leave after a while and are replaced by new blobs
// with new ids. The same seed gives the same sequence of frames.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_BLOB_FIELD_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_BLOB_FIELD_H_

#include <cstdint>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {

class BlobField {
 public:
  // `blobs` slots (0 to 255), advanced by 1/fps per frame. All slots start filled, with
  // staggered lifetimes so that the first departures come early.
  BlobField(int blobs, double fps, uint64_t seed);

  // The blobs alive now, in slot order; then advances the field by one frame.
  std::vector<BlobSample> NextFrame();

 private:
  struct Slot {
    bool alive = false;
    int32_t id = 0;
    double x = 0, y = 0;
    double heading = 0;   // radians
    double speed = 0;     // units of the square per second
    double turnRate = 0;  // radians per second
    double timeLeft = 0;  // seconds to live, or to wait for the next blob when not alive
  };

  double Uniform(double lo, double hi);
  void Spawn(Slot& slot, double lifetimeShare);
  void Advance(Slot& slot);

  double dt_;
  uint64_t rng_;
  int32_t nextId_ = 1;
  std::vector<Slot> slots_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_BLOB_FIELD_H_
