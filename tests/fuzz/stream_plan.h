// How a fuzz input plays a tracker peer: the writes it makes, whether the connection's handler
// reads after each, and how the peer ends. Every input decodes to some plan.
//
//   byte 0             the ending: 0 close, 1 reset, 2 stay open (modulo 3)
//   then, per segment  two bytes, little-endian: bit 15 repeat, bit 14 hold, bits 0-13 n
//     literal          the next n bytes (fewer at the end of the input)
//     repeat           a byte p, then a pattern of p + 1 bytes, sent (n modulo 256) + 1 times
//   hold               no read after this write: it joins the next ones in the socket
//
// Repeats stay short (64 KiB at most, far less as a rule) because every frame is delivered to
// the script and costs the input its speed; held segments add up to longer runs.
//
// The stream (every segment's bytes) is cut off at kMaxStreamBytes.
#ifndef ZAMU_TESTS_FUZZ_STREAM_PLAN_H_
#define ZAMU_TESTS_FUZZ_STREAM_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zamu {
namespace fuzz {

enum class StreamEnding { kClose, kReset, kStayOpen };

struct StreamSegment {
  std::string bytes;
  bool readAfter = true;
};

struct StreamPlan {
  StreamEnding ending = StreamEnding::kClose;
  std::vector<StreamSegment> segments;
  std::string stream;  // the segments' bytes in order
};

// Far past what one readiness takes (8 receives of 8 KiB), small enough to stay fast.
inline constexpr size_t kMaxStreamBytes = 80 * 1024;

StreamPlan DecodeStreamPlan(const uint8_t* data, size_t size);

}  // namespace fuzz
}  // namespace zamu

#endif  // ZAMU_TESTS_FUZZ_STREAM_PLAN_H_
