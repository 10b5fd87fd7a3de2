/*
 * Splits a byte stream into whole frames and decodes the samples of one frame. Each Feed passes
 * its bytes to the same model, so a frame may span calls, while a sink made for that call copies
 * finished frames and the closing state into the cutter. A finished frame can then go to
 * DecodeSamples.
 */
#include "tests/tools/stream_cutter.h"

#include <cstdint>
#include <cstring>

namespace zamu {
namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

// Whole frames as they arrive, marker included; a fault ends the stream in its state.
class StreamCutter::Sink {
 public:
  explicit Sink(StreamCutter& cutter) : cutter_(cutter) {}
  bool OnFrame(int32_t, const uint8_t*, int64_t) {
    cutter_.frames_.push_back(cutter_.model_.held_bytes());
    return true;
  }
  void OnEmptyMarker(int64_t) {}
  void OnClose(const StreamClose& close) {
    cutter_.state_ =
        close.fault == StreamFault::kOverlong ? State::kOverflow : State::kSizeMismatch;
  }

 private:
  StreamCutter& cutter_;
};

void StreamCutter::Feed(const std::string& bytes) {
  Sink sink(*this);
  model_.Consume(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
}

// Needs a whole frame, as the count byte alone sets how far it reads: sample 1 starts at 4 + 24 =
// byte 28.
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
