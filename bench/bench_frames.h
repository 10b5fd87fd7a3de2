// Frames for the benchmarks: well-formed, with samples whose bytes never contain the end
// marker, so that every receiver cuts them the same way.
#ifndef ZAMU_BENCH_BENCH_FRAMES_H_
#define ZAMU_BENCH_BENCH_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {

// The blob counts every per-frame figure is measured at.
inline constexpr int kBlobCounts[] = {0, 20, 255};

// `count` samples; the first one's id is `firstId` (small ids keep the marker out).
std::vector<BlobSample> BenchSamples(int count, int32_t firstId = 1);

// One frame of `count` blobs on the wire, marker included: 8 + 24 * count bytes.
std::string BenchFrame(int count, int32_t firstId = 1);

// Whole frames of `count` blobs back to back, at least `minBytes` long.
std::string FrameRun(int count, size_t minBytes);

// A frame of `count` blobs whose sample bytes are all 0x56, the marker's third byte: the
// search's worst case for any cut that looks for one of the marker's bytes first.
std::string NearMarkerFrame(int count);

// Whole frames of `count` blobs back to back, as many as fit in `maxBytes` (at least one).
std::string FramesFitting(int count, size_t maxBytes);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_BENCH_FRAMES_H_
