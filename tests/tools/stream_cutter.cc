#include "tests/tools/stream_cutter.h"

#include <cstdint>
#include <cstring>

#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

constexpr size_t kLimit = 8192;
constexpr size_t kMarkerSize = sizeof kFrameMarker;

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

void StreamCutter::Feed(const std::string& bytes) {
  for (char byte : bytes) {
    if (state_ != State::kOpen) return;
    pending_.push_back(byte);
    if (pending_.size() > kLimit) {
      state_ = State::kOverflow;
      return;
    }
    if (pending_.size() < kMarkerSize ||
        std::memcmp(pending_.data() + pending_.size() - kMarkerSize, kFrameMarker, kMarkerSize) !=
            0) {
      continue;
    }
    size_t body = pending_.size() - kMarkerSize;
    if (body == 0) {
      pending_.clear();
      continue;
    }
    size_t count = static_cast<unsigned char>(pending_[0]);
    if (body < 4 || body - 4 != 24 * count) {
      state_ = State::kSizeMismatch;
      return;
    }
    frames_.push_back(std::move(pending_));
    pending_.clear();
  }
}

std::vector<BlobSample> DecodeSamples(const std::string& frame) {
  std::vector<BlobSample> samples(static_cast<unsigned char>(frame[0]));
  for (size_t i = 0; i < samples.size(); ++i) {
    size_t at = 4 + 24 * i;
    uint32_t words[6];
    for (int w = 0; w < 6; ++w) words[w] = Le32(frame, at + 4 * w);
    samples[i].id = static_cast<int32_t>(words[0]);
    float* fields[5] = {&samples[i].x, &samples[i].y, &samples[i].dx, &samples[i].dy,
                        &samples[i].accel};
    for (int f = 0; f < 5; ++f) std::memcpy(fields[f], &words[f + 1], sizeof(float));
  }
  return samples;
}

}  // namespace zamu
