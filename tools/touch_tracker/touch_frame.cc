#include "tools/touch_tracker/touch_frame.h"

#include <cstdint>
#include <cstring>

#include "tools/tracker_server/frame_builder.h"
#include "tracker/end_marker_search.h"

namespace zamu {
namespace touch {
namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kFieldBytes = 4;
constexpr size_t kFieldsPerSample = sizeof(BlobSample) / kFieldBytes;

// Flips the lowest bit of field `field` (1 to 5: x to accel) of the sample.
void MoveByLastBit(BlobSample* sample, size_t field) {
  float* fields[] = {nullptr, &sample->x, &sample->y, &sample->dx, &sample->dy, &sample->accel};
  uint32_t bits;
  std::memcpy(&bits, fields[field], sizeof bits);
  bits ^= 1;
  std::memcpy(fields[field], &bits, sizeof bits);
}

}  // namespace

std::string EncodeTouchFrame(std::vector<BlobSample> blobs) {
  std::string frame = EncodeFrame(blobs);
  // Each move removes the marker found; a bound keeps a pathological frame from looping.
  for (int moves = 0; moves < 64; ++moves) {
    const auto* begin = reinterpret_cast<const uint8_t*>(frame.data());
    // Every marker but the last, which ends the frame.
    const uint8_t* marker = FindEndMarker(begin, begin + frame.size() - 1);
    if (marker == nullptr) return frame;
    // A marker that is not aligned to a field takes in the first byte (the lowest bits) of the
    // field after its start; an aligned one is a whole field. Either way that field is moved.
    const size_t offset = static_cast<size_t>(marker - begin) - kHeaderBytes;
    const size_t field = (offset + kFieldBytes - 1) / kFieldBytes;
    if (field % kFieldsPerSample == 0 || field / kFieldsPerSample >= blobs.size()) break;
    MoveByLastBit(&blobs[field / kFieldsPerSample], field % kFieldsPerSample);
    frame = EncodeFrame(blobs);
  }
  return frame;
}

}  // namespace touch
}  // namespace zamu
