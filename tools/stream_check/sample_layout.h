// The wire layout of a frame and its samples, as the diagnostics name its parts: the 4-byte
// head (count byte and three unexamined bytes), 24-byte samples of six 4-byte fields (id, x, y,
// dx, dy, accel; little-endian) and the end marker.
#ifndef ZAMU_TOOLS_STREAM_CHECK_SAMPLE_LAYOUT_H_
#define ZAMU_TOOLS_STREAM_CHECK_SAMPLE_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tracker/end_marker_search.h"
#include "tracker/tracker_event.h"

namespace zamu {

inline constexpr int kFrameHeadBytes = 4;
inline constexpr int kSampleBytes = 24;
inline constexpr int kMarkerBytes = kEndMarkerBytes;

// The field that holds byte `byteInSample` (0 to 23) of a sample: "id", "x", ... "accel".
const char* SampleFieldAt(int byteInSample);

// The fields of one sample touched by `length` bytes from `firstByte`: "x" or "x, y".
std::string SampleFieldsSpanned(int firstByte, int length);

// The sample at `bytes` (24 bytes, little-endian, as this machine is).
inline BlobSample ReadSample(const uint8_t* bytes) {
  BlobSample sample;
  std::memcpy(&sample, bytes, sizeof sample);
  return sample;
}

// "43 43 56 00": bytes as two-digit hex, space separated.
std::string HexBytes(const uint8_t* bytes, size_t size);

// True when the four bytes at `bytes` are the end marker.
bool IsEndMarker(const uint8_t* bytes);

// A float as people read it: "0.25", "1.5e-07", "NaN", "inf", "-inf".
std::string FloatText(double value);

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_SAMPLE_LAYOUT_H_
