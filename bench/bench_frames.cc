/*
 * Builds the byte strings that the benchmarks feed to receivers. Computed samples are encoded into
 * one checked frame, which the runs then repeat whole; the near-marker frame goes straight to the
 * raw encoder.
 */
#include "bench/bench_frames.h"

#include <cstdlib>
#include <cstring>

#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace bench {

// x climbs and y falls by 1/512 a blob, so 255 blobs stay within 0 to 1: at i = 254, x is about
// 0.746 and y about 0.254.
std::vector<BlobSample> BenchSamples(int count, int32_t firstId) {
  std::vector<BlobSample> samples;
  samples.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float f = static_cast<float>(i);
    samples.push_back(
        BlobSample{firstId + i, 0.25f + f / 512, 0.75f - f / 512, 0.001f * f, -0.001f * f, 0.5f});
  }
  return samples;
}

std::string BenchFrame(int count, int32_t firstId) {
  std::string frame = EncodeFrame(BenchSamples(count, firstId));
  // A marker inside the samples would cut the frame short and close the connection.
  const void* early =
      memmem(frame.data(), frame.size() - sizeof kFrameMarker, kFrameMarker, sizeof kFrameMarker);
  if (early != nullptr) std::abort();
  return frame;
}

std::string FrameRun(int count, size_t minBytes) {
  const std::string frame = BenchFrame(count);
  std::string run;
  // The last frame may overshoot: with 488-byte frames of 20 blobs, a minimum of 1000 gives three,
  // 1464 bytes.
  run.reserve(minBytes + frame.size());
  while (run.size() < minBytes) run += frame;
  return run;
}

std::string NearMarkerFrame(int count) {
  return EncodeRawFrame(static_cast<unsigned char>(count),
                        std::string(sizeof(BlobSample) * static_cast<size_t>(count), '\x56'));
}

std::string FramesFitting(int count, size_t maxBytes) {
  const std::string frame = BenchFrame(count);
  std::string run = frame;
  while (run.size() + frame.size() <= maxBytes) run += frame;
  return run;
}

}  // namespace bench
}  // namespace zamu
