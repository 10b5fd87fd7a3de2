#include "tools/zamu-tracker/replay_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zamu {

ReplayStream::ReplayStream(std::shared_ptr<const std::vector<RecordedFrame>> frames, double speed,
                           bool loop)
    : frames_(std::move(frames)), speed_(speed), loop_(loop) {
  if (frames_->empty()) return;
  uint64_t first = frames_->front().atMicros, last = frames_->back().atMicros;
  uint64_t gap = frames_->size() > 1 && last > first ? (last - first) / (frames_->size() - 1) : 0;
  roundLength_ = std::max<uint64_t>(last + gap, 1000);
}

bool ReplayStream::Next(StreamStep* step) {
  if (frames_->empty()) return false;
  if (index_ == frames_->size()) {
    if (!loop_) return false;
    index_ = 0;
    roundStart_ += roundLength_;
  }
  const RecordedFrame& frame = (*frames_)[index_++];
  step->at = std::chrono::microseconds(
      std::llround(static_cast<double>(roundStart_ + frame.atMicros) / speed_));
  step->bytes = frame.bytes;
  return true;
}

}  // namespace zamu
