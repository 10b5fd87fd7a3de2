/*
 * Each frame is compacted in place: samples are read in order, changed in a copy and written back
 * at kept, which never passes the read position. Placement comes first, so that smoothing and
 * prediction work in output coordinates. tracks_ carries filter state from call to call, and
 * frame_ stamps the blobs the current call has seen.
 */
#include "tools/blob_filter/blob_stage.h"

#include <algorithm>
#include <cmath>

namespace zamu {

void BlobStage::Apply(std::vector<BlobSample>* frame, double seconds) {
  ++frame_;
  size_t kept = 0;
  for (BlobSample& sample : *frame) {
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y)) {
      ++droppedNonFinite_;
      continue;
    }
    BlobSample s = sample;
    if (options_.place) Place(*options_.place, &s);
    double ax = 0, ay = 0;
    if (options_.smooth) {
      auto [it, fresh] = tracks_.try_emplace(s.id, Track{OneEuroFilter2D(*options_.smooth), 0});
      Track& track = it->second;
      // A second sample with this id finds the stamp already set and must not reach the filter,
      // which would take it as a later position.
      if (!fresh && track.frame == frame_) {
        ++droppedRepeated_;
        continue;
      }
      track.frame = frame_;
      const BlobMotion m = track.filter.Filter(s.x, s.y, seconds);
      const double speed = std::sqrt(m.vx * m.vx + m.vy * m.vy);
      s.x = static_cast<float>(m.x);
      s.y = static_cast<float>(m.y);
      s.dx = static_cast<float>(m.vx);
      s.dy = static_cast<float>(m.vy);
      // The speed's rate of change: the acceleration along the velocity.
      s.accel = static_cast<float>(speed > 0 ? (m.vx * m.ax + m.vy * m.ay) / speed : 0);
      ax = m.ax;
      ay = m.ay;
    } else if (options_.predictSeconds > 0 && std::isfinite(s.accel)) {
      // The tracker's own accel, taken along its velocity.
      const double speed = std::sqrt(s.dx * s.dx + s.dy * s.dy);
      if (speed > 0 && std::isfinite(speed)) {
        ax = s.accel * s.dx / speed;
        ay = s.accel * s.dy / speed;
      }
    }
    if (options_.predictSeconds > 0) Predict(&s, ax, ay);
    (*frame)[kept++] = s;
  }
  frame->resize(kept);
  // Each kept sample has its own track here, so tracks_ is larger only if some id was absent;
  // equal sizes save the scan.
  if (options_.smooth && tracks_.size() > kept) {
    // Blobs that left: a blob that comes back with the same id starts afresh.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
      it = it->second.frame == frame_ ? std::next(it) : tracks_.erase(it);
    }
  }
}

void BlobStage::Predict(BlobSample* s, double ax, double ay) const {
  const double h = options_.predictSeconds;
  if (!std::isfinite(s->dx) || !std::isfinite(s->dy)) return;
  const double x = s->x + s->dx * h + 0.5 * ax * h * h;
  const double y = s->y + s->dy * h + 0.5 * ay * h * h;
  // With x 0.95, dx 1, h 0.1 and no acceleration, 1.05 is held at 1.
  s->x = static_cast<float>(std::clamp(x, 0.0, 1.0));
  s->y = static_cast<float>(std::clamp(y, 0.0, 1.0));
}

}  // namespace zamu
