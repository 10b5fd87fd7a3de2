// The pace of a stream from the arrival times of its good frames: frames and bytes per second
// and the gaps between consecutive frames (median, 99th percentile, largest), in memory that
// does not grow with the stream: the gaps are counted in a fixed histogram whose bins grow by
// 1 % from 1 microsecond to about two days. A percentile is read as the middle of its bin, so
// it is within 0.5 % of the exact nearest-rank gap (gaps under 1 microsecond count as 0, and
// the figure is kept between the least and the largest gap); the largest gap is exact.
#ifndef ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_
#define ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "tools/stream_check/stream_report.h"

namespace zamu {

class GapHistogram {
 public:
  static constexpr double kSmallest = 1e-6;  // seconds; smaller gaps count as 0
  static constexpr double kGrowth = 1.01;    // each bin's upper bound over its lower bound
  static constexpr size_t kBins = 2600;      // bin 0 below kSmallest, the last one open-ended

  void Add(double gap);
  uint64_t count() const { return count_; }
  double max() const { return max_; }
  // The nearest-rank p-quantile (0 < p <= 1) within the error above; 0 when empty.
  double Quantile(double p) const;

 private:
  static size_t BinOf(double gap);
  static double MiddleOf(size_t bin);

  std::array<uint64_t, kBins> bins_{};
  uint64_t count_ = 0;
  double min_ = 0, max_ = 0;
};

class StreamRate {
 public:
  // A good frame of `bytes` bytes that arrived at `seconds`; times never decrease.
  void Add(double seconds, uint64_t bytes);

  // Sets the summary's rate figures; left unset with fewer than two frames or no time between
  // the first and the last.
  void Fill(StreamSummary* summary) const;

 private:
  bool any_ = false;
  double first_ = 0, last_ = 0;
  uint64_t bytesAfterFirst_ = 0;
  GapHistogram gaps_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_
