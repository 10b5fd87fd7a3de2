// How a fuzz input plays a tracker peer: the writes it makes, whether the connection's handler
// reads after each, and how the peer ends. Every input decodes to some plan.
//
//   byte 0             the ending: 0 close, 1 reset, 2 stay open (modulo 3)
//   then, per segment  two bytes, little-endian: bit 15 repeat, bit 14 hold, bits 0-13 n
//     literal          the next n bytes (fewer at the end of the input)
//     repeat           a byte p, then a pattern of p + 1 bytes, sent (n modulo 256) + 1 times
//   hold               no read after this write: it joins the next ones in the socket
//
// Repeats stay short (64 KiB at most, far less as a rule); held segments add up to longer runs.
// Held segments are joined to the next one in the plan, so that each is one write: the reader
// of a stream socket cannot tell one write from several between two of its reads.
//
// Every read and every frame costs the input its speed, and a connection does nothing with its
// hundredth frame or read that it did not do with its tenth, so the stream is cut off right
// after its kMaxEndMarkers-th end marker (or at kMaxStreamBytes), and segments past the
// kMaxReads-th read are held.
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
  size_t size = 0;        // the segment's bytes follow the previous segment's in the stream
  bool readAfter = true;  // false only for the last segment
};

struct StreamPlan {
  StreamEnding ending = StreamEnding::kClose;
  std::vector<StreamSegment> segments;
  std::string stream;  // the segments' bytes in order
};

// Far past what one readiness takes (8 receives of 8 KiB), small enough to stay fast.
inline constexpr size_t kMaxStreamBytes = 80 * 1024;
// Past what the queue's ring holds when it is first made, and past one readiness in frames of
// the largest size.
inline constexpr size_t kMaxEndMarkers = 40;
inline constexpr size_t kMaxReads = 16;

// Replaces `plan` with the input's (its storage is reused).
void DecodeStreamPlan(const uint8_t* data, size_t size, StreamPlan& plan);

}  // namespace fuzz
}  // namespace zamu

#endif  // ZAMU_TESTS_FUZZ_STREAM_PLAN_H_
