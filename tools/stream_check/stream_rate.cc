#include "tools/stream_check/stream_rate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
  // Nearest rank: the smallest gap that at least p of all gaps do not exceed. Selecting the
  // two ranks is enough; a sort of every gap would cost more than the rest of the report.
  auto rank = [this](double p) {
    size_t k = static_cast<size_t>(std::ceil(p * static_cast<double>(gaps_.size())));
    auto at = gaps_.begin() + static_cast<std::ptrdiff_t>(k == 0 ? 0 : k - 1);
    std::nth_element(gaps_.begin(), at, gaps_.end());
    return *at;
  };
  const double median = rank(0.5);
  const double p99 = rank(0.99);
  summary->gaps = GapFigures{median, p99, *std::max_element(gaps_.begin(), gaps_.end())};
  const double span = last_ - first_;
  if (span > 0) {
    summary->framesPerSecond = static_cast<double>(gaps_.size()) / span;
    summary->bytesPerSecond = static_cast<double>(bytesAfterFirst_) / span;
  }
}

}  // namespace zamu
