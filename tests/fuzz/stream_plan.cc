#include "tests/fuzz/stream_plan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zamu {
namespace fuzz {
namespace {

constexpr uint16_t kRepeat = 0x8000;
constexpr uint16_t kHold = 0x4000;
constexpr uint16_t kLengthBits = 0x3FFF;
constexpr char kEndMarker[] = {0x43, 0x43, 0x56, 0x00};
constexpr size_t kEndMarkerBytes = sizeof kEndMarker;

// The end of the stream's `markers`-th end marker that ends at or after `from`, or 0 when it
// has fewer; `markers` is left with the ones still to come. No memcmp: under libFuzzer every
// unequal one is taken for a hint.
size_t EndOfMarkers(const std::string& stream, size_t from, size_t& markers) {
  const char* const begin = stream.data();
  const char* const end = begin + stream.size();
  const char* p = begin + (from >= kEndMarkerBytes - 1 ? from - (kEndMarkerBytes - 1) : 0);
  while (end - p >= static_cast<std::ptrdiff_t>(kEndMarkerBytes)) {
    p = static_cast<const char*>(std::memchr(p, kEndMarker[0], end - p - (kEndMarkerBytes - 1)));
    if (p == nullptr) break;
    if (p[1] == kEndMarker[1] && p[2] == kEndMarker[2] && p[3] == kEndMarker[3]) {
      p += kEndMarkerBytes;  // markers cannot overlap
      if (--markers == 0) return static_cast<size_t>(p - begin);
    } else {
      ++p;
    }
  }
  return 0;
}

}  // namespace

void DecodeStreamPlan(const uint8_t* data, size_t size, StreamPlan& plan) {
  plan.ending = StreamEnding::kClose;
  plan.segments.clear();
  plan.stream.clear();
  if (size == 0) return;
  plan.ending = static_cast<StreamEnding>(data[0] % 3);
  size_t at = 1;
  // Up to `wanted` bytes of the input from `at` on (fewer at its end).
  auto take = [&](size_t wanted) {
    const size_t n = std::min(wanted, size - at);
    const char* bytes = reinterpret_cast<const char*>(data + at);
    at += n;
    return std::string_view(bytes, n);
  };
  size_t markers = kMaxEndMarkers;
  size_t reads = kMaxReads;
  std::string& stream = plan.stream;
  while (at < size && stream.size() < kMaxStreamBytes && markers > 0) {
    const std::string_view header = take(2);
    const uint16_t word =
        static_cast<uint16_t>(static_cast<uint8_t>(header[0]) |
                              (header.size() > 1 ? static_cast<uint8_t>(header[1]) << 8 : 0));
    const size_t n = word & kLengthBits;
    const size_t from = stream.size();
    if ((word & kRepeat) != 0) {
      const std::string_view length = take(1);
      const std::string_view pattern =
          length.empty() ? std::string_view() : take(static_cast<uint8_t>(length[0]) + 1u);
      const size_t times = n % 256 + 1;
      for (size_t i = 0; i < times && !pattern.empty() && stream.size() < kMaxStreamBytes; ++i) {
        stream += pattern;
      }
    } else {
      stream += take(n);
    }
    if (stream.size() > kMaxStreamBytes) stream.resize(kMaxStreamBytes);
    if (const size_t cut = EndOfMarkers(stream, from, markers); cut != 0) stream.resize(cut);
    const bool readAfter = (word & kHold) == 0 && reads > 0;
    reads -= readAfter ? 1 : 0;
    if (!plan.segments.empty() && !plan.segments.back().readAfter) {
      plan.segments.back() = {plan.segments.back().size + stream.size() - from, readAfter};
    } else {
      plan.segments.push_back({stream.size() - from, readAfter});
    }
  }
}

}  // namespace fuzz
}  // namespace zamu
