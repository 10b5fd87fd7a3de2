/*
 * Produces one client's stream by encoding successive frames of a BlobField and stamping each with
 * its due time. The frame at index goodFrames is replaced by the chosen fault; after that the
 * stream ends for kCutOff and carries on with good frames for the others.
 */
#include "tools/synthetic_tracker/synthetic_stream.h"

#include <cmath>
#include <cstring>

#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

constexpr size_t kReceiverLimit = 8192;  // bytes a receiver buffers before it gives up
constexpr size_t kCountFieldSize = 4;    // count byte and three unexamined bytes
constexpr size_t kSampleXOffset = 4;     // x follows the 32-bit id

}  // namespace

SyntheticStream::SyntheticStream(const SyntheticStreamOptions& options, uint64_t seed)
    : options_(options), field_(options.blobs, options.fps, seed) {}

bool SyntheticStream::Next(StreamStep* step) {
  if (over_) return false;
  // Computed from the frame index, so rounding does not add up: at 60 fps frame 1 is due at 16667
  // us and frame 3 at 50000 us.
  step->at =
      std::chrono::microseconds(std::llround(static_cast<double>(frame_) * 1e6 / options_.fps));
  std::vector<BlobSample> samples = field_.NextFrame();
  // frame_ starts at 0, so goodFrames = 3 sends frames 0, 1 and 2 intact first.
  if (options_.fault != FaultKind::kNone && frame_ == options_.goodFrames) {
    step->bytes = FaultBytes(samples);
    step->note = std::string("fault ") + FaultName(options_.fault);
    over_ = options_.fault == FaultKind::kCutOff;
  } else {
    step->bytes = EncodeFrame(samples);
    step->note.clear();
  }
  ++frame_;
  return true;
}

std::string SyntheticStream::FaultBytes(const std::vector<BlobSample>& samples) const {
  switch (options_.fault) {
    case FaultKind::kCountMismatch: {
      std::string body;
      for (const BlobSample& s : samples) body += EncodeSample(s);
      size_t n = samples.size();
      // Three samples are announced as 4; 255 becomes 254 because 256 would wrap to 0 in a byte.
      return EncodeRawFrame(static_cast<unsigned char>(n == 255 ? 254 : n + 1), body);
    }
    case FaultKind::kNoMarker:
      return std::string(kReceiverLimit + 1, '\x55');
    case FaultKind::kMarkerInSamples: {
      std::vector<BlobSample> withOne = samples;
      // The marker needs a sample to overwrite, so an empty frame gets one.
      if (withOne.empty()) withOne.push_back(BlobSample{1, 0, 0, 0, 0, 0});
      std::string frame = EncodeFrame(withOne);
      // Lands at offset 4 + 4 = 8, where the first sample's x begins.
      std::memcpy(&frame[kCountFieldSize + kSampleXOffset], kFrameMarker, sizeof kFrameMarker);
      return frame;
    }
    case FaultKind::kCutOff: {
      std::string frame = EncodeFrame(samples);
      frame.resize(frame.size() / 2);
      return frame;
    }
    case FaultKind::kNone:
      break;
  }
  return EncodeFrame(samples);
}

}  // namespace zamu
