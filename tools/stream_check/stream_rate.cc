#include "tools/stream_check/stream_rate.h"

#include <algorithm>
#include <cmath>

namespace zamu {

size_t GapHistogram::BinOf(double gap) {
  if (!(gap >= kSmallest)) return 0;  // NaN too, though times never decrease
  const double steps = std::log(gap / kSmallest) / std::log(kGrowth);
  return std::min(kBins - 1, static_cast<size_t>(steps) + 1);
}

double GapHistogram::MiddleOf(size_t bin) {
  if (bin == 0) return 0;
  // Bin b >= 1 holds [kSmallest * g^(b-1), kSmallest * g^b): its geometric middle is within
  // sqrt(g) - 1 (0.5 %) of every gap in it.
  return kSmallest * std::pow(kGrowth, static_cast<double>(bin) - 0.5);
}

void GapHistogram::Add(double gap) {
  ++bins_[BinOf(gap)];
  min_ = count_ == 0 ? gap : std::min(min_, gap);
  max_ = count_ == 0 ? gap : std::max(max_, gap);
  ++count_;
}

double GapHistogram::Quantile(double p) const {
  if (count_ == 0) return 0;
  // Nearest rank: the smallest gap that at least p of all gaps do not exceed.
  const double wanted = std::ceil(p * static_cast<double>(count_));
  const uint64_t rank = std::max<uint64_t>(1, static_cast<uint64_t>(wanted));
  uint64_t seen = 0;
  for (size_t bin = 0; bin < kBins; ++bin) {
    seen += bins_[bin];
    if (seen >= rank) return std::clamp(MiddleOf(bin), min_, max_);
  }
  return max_;
}

void StreamRate::Add(double seconds, uint64_t bytes) {
  if (!any_) {
    any_ = true;
    first_ = last_ = seconds;
    return;
  }
  gaps_.Add(seconds - last_);
  last_ = seconds;
  bytesAfterFirst_ += bytes;
}

void StreamRate::Fill(StreamSummary* summary) const {
  if (gaps_.count() == 0) return;
  summary->gaps = GapFigures{gaps_.Quantile(0.5), gaps_.Quantile(0.99), gaps_.max()};
  const double span = last_ - first_;
  if (span > 0) {
    summary->framesPerSecond = static_cast<double>(gaps_.count()) / span;
    summary->bytesPerSecond = static_cast<double>(bytesAfterFirst_) / span;
  }
}

}  // namespace zamu
