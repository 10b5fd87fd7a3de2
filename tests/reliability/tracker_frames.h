// Frames whose samples say where they came from, so a delivered blob can be traced back to the
// connection and the position in its stream.
#ifndef ZAMU_TESTS_RELIABILITY_TRACKER_FRAMES_H_
#define ZAMU_TESTS_RELIABILITY_TRACKER_FRAMES_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reliability/event_recorder.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace reliability {

// Frame `n` of connection `cid`: n % 3 + 1 samples with id cid * 10000 + n and values exact in
// single precision.
std::vector<BlobSample> TaggedSamples(int32_t cid, int32_t n);
std::string TaggedFrame(int32_t cid, int32_t n);

// True when the blobs are those of TaggedSamples(cid, n), each value exactly.
bool IsTaggedFrame(const DeliveredEvent& event, int32_t cid, int32_t n);

// CMD 0, frames 0 to frames - 1, and CMD 2 (when closed) of one connection, and nothing else.
::testing::AssertionResult IsTaggedStream(const std::vector<DeliveredEvent>& events, int32_t cid,
                                          int32_t frames, bool closed);

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_TRACKER_FRAMES_H_
