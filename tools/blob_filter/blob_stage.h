// What a source's frames go through on their way out: samples whose position is not a finite
// number dropped (counted), the position placed into the output square, smoothed with a 1€
// filter per blob id, moved ahead along the blob's motion, and clamped to the square.
//
//   BlobStage stage(options);
//   stage.Apply(&samples, arrivalSeconds);  // for every frame of the source, in order
//   stage.Reset();                          // the source went: its blobs are forgotten
#ifndef ZAMU_TOOLS_BLOB_FILTER_BLOB_STAGE_H_
#define ZAMU_TOOLS_BLOB_FILTER_BLOB_STAGE_H_

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tools/blob_filter/one_euro_filter.h"
#include "tools/blob_filter/placement.h"
#include "tracker/tracker_event.h"

namespace zamu {

struct BlobStageOptions {
  std::optional<OneEuroParams> smooth;  // unset: dx, dy and accel pass through
  double predictSeconds = 0;            // 0: no prediction
  std::optional<Placement> place;       // unset: the whole square
};

class BlobStage {
 public:
  explicit BlobStage(const BlobStageOptions& options) : options_(options) {}

  // Changes the frame in place. With smoothing, dx and dy become the filtered velocity and
  // accel the rate of change of the filtered speed; an id not in the previous frame starts
  // afresh. A sample with a repeated id is dropped too (counted apart).
  void Apply(std::vector<BlobSample>* frame, double seconds);

  // Forgets every blob.
  void Reset() { tracks_.clear(); }

  bool active() const { return options_.smooth || options_.predictSeconds > 0 || options_.place; }
  uint64_t droppedNonFinite() const { return droppedNonFinite_; }
  uint64_t droppedRepeated() const { return droppedRepeated_; }

 private:
  struct Track {
    OneEuroFilter2D filter;
    uint64_t frame;  // the last frame it was in
  };

  void Smooth(BlobSample* sample, double seconds);
  void Predict(BlobSample* sample, double ax, double ay) const;

  const BlobStageOptions options_;
  std::unordered_map<int32_t, Track> tracks_;
  uint64_t frame_ = 0;
  uint64_t droppedNonFinite_ = 0, droppedRepeated_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_FILTER_BLOB_STAGE_H_
