// The pace of a stream from the arrival times of its good frames: frames and bytes per second
// and the gaps between consecutive frames (median, 99th percentile, largest).
#ifndef ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_
#define ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_

#include <cstdint>
#include <vector>

#include "tools/stream_check/stream_report.h"

namespace zamu {

class StreamRate {
 public:
  // A good frame of `bytes` bytes that arrived at `seconds`; times never decrease.
  void Add(double seconds, uint64_t bytes);

  // Sets the summary's rate figures; left unset with fewer than two frames or no time between
  // the first and the last. Reorders the gaps it holds.
  void Fill(StreamSummary* summary);

 private:
  bool any_ = false;
  double first_ = 0, last_ = 0;
  uint64_t bytesAfterFirst_ = 0;
  std::vector<double> gaps_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_STREAM_RATE_H_
