// The synthetic track the filter's defaults are chosen on: a blob on a circle (centre 0.5,
// 0.5, radius 0.25) at a number of turns per second (0: at rest on its rightmost point), one
// frame every 1/60 s, Gaussian noise of a given deviation added to x and y from a seeded
// generator. Measured: the RMS distance of a stream to the true path, and its lag, the time
// shift that best aligns it with the true path.
#ifndef ZAMU_TOOLS_BLOB_FILTER_CIRCLE_TRACK_H_
#define ZAMU_TOOLS_BLOB_FILTER_CIRCLE_TRACK_H_

#include <cstdint>
#include <vector>

#include "tools/blob_filter/blob_stage.h"

namespace zamu {

struct CircleTrack {
  double turnsPerSecond = 1;
  double fps = 60;
  double noise = 0.002;
  double seconds = 10;
  uint32_t seed = 1;

  // The true position at time t.
  void At(double t, double* x, double* y) const;
};

struct TrackFigures {
  double rawRms;      // the noisy samples against the path, unshifted
  double rms;         // the stage's output against the path, unshifted
  double lagSeconds;  // the shift that best aligns the output with the path (0 at rest)
  double rmsAtLag;    // the output against the path shifted by the lag
};

// Runs the track through a stage with `options` and measures it; the first second (the
// filter settling) is left out.
TrackFigures MeasureTrack(const CircleTrack& track, const BlobStageOptions& options);

}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_FILTER_CIRCLE_TRACK_H_
