/*
 * Turns raw bytes into a peer's behaviour: the first byte picks the ending, then a cursor takes
 * segments until the input or the stream cap is used up. Truncated input gives shorter or empty
 * segments.
 */
#include "tests/fuzz/stream_plan.h"

#include <algorithm>

namespace zamu {
namespace fuzz {
namespace {

constexpr uint16_t kRepeat = 0x8000;
constexpr uint16_t kHold = 0x4000;
constexpr uint16_t kLengthBits = 0x3FFF;

}  // namespace

StreamPlan DecodeStreamPlan(const uint8_t* data, size_t size) {
  StreamPlan plan;
  if (size == 0) return plan;
  plan.ending = static_cast<StreamEnding>(data[0] % 3);
  size_t at = 1;
  auto take = [&](size_t wanted) {
    const size_t n = std::min(wanted, size - at);
    std::string bytes(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return bytes;
  };
  while (at < size && plan.stream.size() < kMaxStreamBytes) {
    const std::string header = take(2);
    // A lone last byte is the low half; the high half counts as zero.
    const uint16_t word =
        static_cast<uint16_t>(static_cast<uint8_t>(header[0]) |
                              (header.size() > 1 ? static_cast<uint8_t>(header[1]) << 8 : 0));
    const size_t n = word & kLengthBits;
    StreamSegment segment;
    segment.readAfter = (word & kHold) == 0;
    if ((word & kRepeat) != 0) {
      const std::string length = take(1);
      const std::string pattern =
          length.empty() ? std::string() : take(static_cast<uint8_t>(length[0]) + 1u);
      // Word 0x8002 with p = 1 has n = 2, so a two-byte pattern goes out three times, six bytes.
      const size_t times = n % 256 + 1;
      for (size_t i = 0; i < times && !pattern.empty(); ++i) {
        segment.bytes += pattern;
      }
    } else {
      segment.bytes = take(n);
    }
    const size_t room = kMaxStreamBytes - plan.stream.size();
    // Trimmed before it is appended and stored, so the segments joined together still equal
    // plan.stream.
    if (segment.bytes.size() > room) segment.bytes.resize(room);
    plan.stream += segment.bytes;
    plan.segments.push_back(std::move(segment));
  }
  return plan;
}

}  // namespace fuzz
}  // namespace zamu
