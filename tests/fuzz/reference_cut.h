// What one tracker connection must report for a byte stream that its peer sends (and then
// closes, or not), worked out from the wire format alone: a frame ends at each end marker, is 8 +
// 24 * count bytes long, and 8193 bytes without a complete frame end the connection.
#ifndef ZAMU_TESTS_FUZZ_REFERENCE_CUT_H_
#define ZAMU_TESTS_FUZZ_REFERENCE_CUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zamu {
namespace fuzz {

struct CutEvent {
  int32_t cmd;          // 0 opened, 2 closed, 3 frame
  int32_t count;        // frames only
  std::string samples;  // frames only: 24 * count bytes as received

  bool operator==(const CutEvent& other) const {
    return cmd == other.cmd && count == other.count && samples == other.samples;
  }
};

// The opening, one frame event per well-formed frame in order, and the close: either at the
// first fault (size mismatch, overlong frame) or, when the peer closes, at the end of the bytes.
std::vector<CutEvent> ReferenceCut(const uint8_t* data, size_t size, bool peerCloses = true);

std::string Describe(const std::vector<CutEvent>& events);

}  // namespace fuzz
}  // namespace zamu

#endif  // ZAMU_TESTS_FUZZ_REFERENCE_CUT_H_
