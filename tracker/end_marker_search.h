// Finding a frame's end marker (the bytes 43 43 56 00) in a run of received bytes.
#ifndef ZAMU_TRACKER_END_MARKER_SEARCH_H_
#define ZAMU_TRACKER_END_MARKER_SEARCH_H_

#include <cstdint>

namespace zamu {

inline constexpr uint8_t kEndMarker[4] = {0x43, 0x43, 0x56, 0x00};
inline constexpr int32_t kEndMarkerBytes = 4;

// The first byte of the first end marker that lies wholly in [begin, end), or null. Its cost
// does not depend on the bytes searched: a run of near-markers (all 0x56, all 0x43 ...) is as
// quick as any other.
const uint8_t* FindEndMarker(const uint8_t* begin, const uint8_t* end);

// The same answer, with plain 64-bit word operations only: what FindEndMarker uses where no
// vector unit is known. Exposed so that tests check it on every machine.
const uint8_t* FindEndMarkerPortable(const uint8_t* begin, const uint8_t* end);

}  // namespace zamu

#endif  // ZAMU_TRACKER_END_MARKER_SEARCH_H_
