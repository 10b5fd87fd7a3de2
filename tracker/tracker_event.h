// What a tracker connection reports to the host thread: opened, failed, closed, or one frame.
#ifndef ZAMU_TRACKER_TRACKER_EVENT_H_
#define ZAMU_TRACKER_TRACKER_EVENT_H_

#include <cstddef>
#include <cstdint>

namespace zamu {

// One blob of a frame, byte for byte as it arrived (little-endian on the wire and here).
struct BlobSample {
  int32_t id;
  float x;
  float y;
  float dx;
  float dy;
  float accel;
};
static_assert(sizeof(BlobSample) == 24, "blob samples are 24 bytes");

// Event kinds.
enum TrackerCmd : int32_t {
  kCmdOpened = 0,         // a connection was opened (CID of the new connection)
  kCmdConnectFailed = 1,  // an attempt failed before it was opened (CID 0)
  kCmdClosed = 2,         // an opened connection was closed
  kCmdFrame = 3,          // a well-formed frame arrived
};

// One heap block per event. The short form (CMD 0 to 2) is the first 8 bytes; the frame form
// (CMD 3) adds count and count samples directly after it. Read CMD before count.
struct TrackerEvent {
  int32_t CID;
  int32_t CMD;
  int32_t count;
  BlobSample samples[];  // frame form only
};
static_assert(offsetof(TrackerEvent, CMD) == 4, "CMD at byte 4");
static_assert(offsetof(TrackerEvent, count) == 8, "count at byte 8");
static_assert(offsetof(TrackerEvent, samples) == 12, "samples at byte 12");

inline constexpr size_t kShortEventSize = 8;
inline constexpr size_t FrameEventSize(int32_t count) {
  return 12 + sizeof(BlobSample) * static_cast<size_t>(count);
}

// Allocate a record; null when memory cannot be had. Free any record with FreeEvent.
TrackerEvent* NewShortEvent(int32_t cid, int32_t cmd) noexcept;
TrackerEvent* NewFrameEvent(int32_t cid, int32_t count, const void* sampleBytes) noexcept;
void FreeEvent(TrackerEvent* event) noexcept;
// Gives a short record made ahead of its use its final CID and CMD (before it is pushed); the
// counts of records made by kind follow.
void RetagShortEvent(TrackerEvent* event, int32_t cid, int32_t cmd) noexcept;

}  // namespace zamu

#endif  // ZAMU_TRACKER_TRACKER_EVENT_H_
