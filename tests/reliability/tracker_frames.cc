/*
 * Builds test frames whose contents follow from a connection and a frame number, and checks
 * delivered events against them. The sending and checking sides call the same sample function, so
 * expected values are recomputed rather than stored. The stream check relies on the frame check
 * for each position and names the CID in its failure text.
 */
#include "tests/reliability/tracker_frames.h"

#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace reliability {

std::vector<BlobSample> TaggedSamples(int32_t cid, int32_t n) {
  std::vector<BlobSample> samples;
  // For cid 2 and n 4, 4 % 3 is 1, so two samples result, both with id 20004 and x values 4.0 and
  // 4.25. Ids stay distinct between connections while n is below 10000.
  for (int32_t i = 0; i <= n % 3; ++i) {
    const float f = static_cast<float>(n) + 0.25f * static_cast<float>(i);
    samples.push_back({cid * 10000 + n, f, -f, f / 8, 1e-3f * f, -1e6f - f});
  }
  return samples;
}

std::string TaggedFrame(int32_t cid, int32_t n) { return EncodeFrame(TaggedSamples(cid, n)); }

bool IsTaggedFrame(const DeliveredEvent& event, int32_t cid, int32_t n) {
  if (event.cmd != kCmdFrame || event.cid != cid) return false;
  const std::vector<BlobSample> want = TaggedSamples(cid, n);
  if (event.blobs.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    const DeliveredBlob& got = event.blobs[i];
    if (got.id != want[i].id || got.x != want[i].x || got.y != want[i].y || got.dx != want[i].dx ||
        got.dy != want[i].dy || got.accel != want[i].accel) {
      return false;
    }
  }
  return true;
}

::testing::AssertionResult IsTaggedStream(const std::vector<DeliveredEvent>& events, int32_t cid,
                                          int32_t frames, bool closed) {
  // Ten frames with closed set make 12 events. Requiring the exact count first keeps front(),
  // back() and events[1 + n] within bounds.
  const size_t want = static_cast<size_t>(frames) + 1 + (closed ? 1 : 0);
  if (events.size() != want) {
    return ::testing::AssertionFailure() << "CID " << cid << " got kinds " << Kinds(events);
  }
  if (events.front().cmd != kCmdOpened || events.front().cid != cid) {
    return ::testing::AssertionFailure() << "CID " << cid << " does not start with CMD 0";
  }
  for (int32_t n = 0; n < frames; ++n) {
    if (!IsTaggedFrame(events[1 + n], cid, n)) {
      return ::testing::AssertionFailure() << "CID " << cid << " frame " << n << " differs";
    }
  }
  if (closed && events.back().cmd != kCmdClosed) {
    return ::testing::AssertionFailure() << "CID " << cid << " does not end with CMD 2";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace reliability
}  // namespace zamu
