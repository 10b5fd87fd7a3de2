#include "tools/stream_check/stream_rate.h"

#include <algorithm>
#include <cmath>

namespace zamu {

void StreamRate::Add(double seconds, uint64_t bytes) {
  if (!any_) {
    any_ = true;
    first_ = last_ = seconds;
    return;
  }
  gaps_.push_back(seconds - last_);
  last_ = seconds;
  bytesAfterFirst_ += bytes;
}

void StreamRate::Fill(StreamSummary* summary) {
  if (gaps_.empty()) return;
  std::sort(gaps_.begin(), gaps_.end());
  // Nearest rank: the smallest gap that at least p of all gaps do not exceed.
  auto rank = [this](double p) {
    size_t k = static_cast<size_t>(std::ceil(p * static_cast<double>(gaps_.size())));
    return gaps_[k == 0 ? 0 : k - 1];
  };
  summary->gaps = GapFigures{rank(0.5), rank(0.99), gaps_.back()};
  const double span = last_ - first_;
  if (span > 0) {
    summary->framesPerSecond = static_cast<double>(gaps_.size()) / span;
    summary->bytesPerSecond = static_cast<double>(bytesAfterFirst_) / span;
  }
}

}  // namespace zamu
