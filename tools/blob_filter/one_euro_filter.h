// The 1€ filter (Casiez, Roussel and Vogel, CHI 2012) for one blob's position: a first-order
// low-pass filter whose cut-off frequency rises with the blob's speed, so that a blob at rest
// is held still and a moving one follows with little lag.
//
// Two dimensions, one cut-off: the speed that raises the cut-off is the length of the filtered
// 2-D velocity, not each axis's own speed. An axis comes to rest at the turning points of a
// curve while the blob does not; a cut-off of its own would drop there and bend the path.
//
// Beside the position the filter gives the blob's velocity (the derivative of the filtered
// position, low-passed with the same cut-off, then brought forward by the time that low-pass
// holds it back) and its acceleration (the velocity's derivative, low-passed at the derivative
// cut-off), which prediction and the `accel` field use.
#ifndef ZAMU_TOOLS_BLOB_FILTER_ONE_EURO_FILTER_H_
#define ZAMU_TOOLS_BLOB_FILTER_ONE_EURO_FILTER_H_

#include <string>

namespace zamu {

struct OneEuroParams {
  double minCutoff;  // Hz: the cut-off at rest
  double beta;       // Hz per unit/s of speed: how fast the cut-off rises
  double dCutoff;    // Hz: the cut-off of the speed estimate
};

// The defaults, chosen on the synthetic circle track (see bench/README.md).
inline constexpr OneEuroParams kDefaultOneEuro = {0.1, 5.0, 1.5};

// "MINCUTOFF,BETA,DCUTOFF" (each a finite number: cut-offs above 0, beta 0 or more); an empty
// text gives the defaults. False, with the reason in *error, otherwise.
bool ParseOneEuroParams(const std::string& text, OneEuroParams* out, std::string* error);

// A blob's filtered motion: position, velocity (units/s) and acceleration (units/s²).
struct BlobMotion {
  double x, y;
  double vx, vy;
  double ax, ay;
};

// Frames closer together than this (several cut from one read share an arrival time) are
// taken as this far apart.
inline constexpr double kMinFrameStep = 1e-3;

class OneEuroFilter2D {
 public:
  explicit OneEuroFilter2D(const OneEuroParams& params) : params_(params) {}

  // The next sample, at `seconds` on any clock that does not go back. The first sample is
  // passed through at rest.
  BlobMotion Filter(double x, double y, double seconds);

 private:
  const OneEuroParams params_;
  bool started_ = false;
  double last_ = 0;         // time of the previous sample
  double dx_ = 0, dy_ = 0;  // the filtered derivative that sets the cut-off
  BlobMotion state_{};
};

// The smoothing factor of a first-order low-pass filter with cut-off `cutoff` Hz for a sample
// `step` seconds after the previous one.
double SmoothingFactor(double cutoff, double step);

}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_FILTER_ONE_EURO_FILTER_H_
