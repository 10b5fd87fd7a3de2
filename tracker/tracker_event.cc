#include "tracker/tracker_event.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tracker/event_counts.h"

namespace zamu {
namespace {

std::atomic<long> liveRecords{0};
std::atomic<long> recordsMade[4] = {{0}, {0}, {0}, {0}};

TrackerEvent* Allocate(size_t size, int32_t cid, int32_t cmd) noexcept {
  auto* event = static_cast<TrackerEvent*>(std::malloc(size));
  if (event == nullptr) return nullptr;
  event->CID = cid;
  event->CMD = cmd;
  liveRecords.fetch_add(1, std::memory_order_relaxed);
  if (cmd >= 0 && cmd < 4) recordsMade[cmd].fetch_add(1, std::memory_order_relaxed);
  return event;
}

}  // namespace

TrackerEvent* NewShortEvent(int32_t cid, int32_t cmd) noexcept {
  return Allocate(kShortEventSize, cid, cmd);
}

TrackerEvent* NewFrameEvent(int32_t cid, int32_t count, const void* sampleBytes) noexcept {
  if (count < 0 || count > 255 || (count > 0 && sampleBytes == nullptr)) return nullptr;
  TrackerEvent* event = Allocate(FrameEventSize(count), cid, kCmdFrame);
  if (event == nullptr) return nullptr;
  event->count = count;
  if (count > 0) std::memcpy(event->samples, sampleBytes, sizeof(BlobSample) * count);
  return event;
}

void FreeEvent(TrackerEvent* event) noexcept {
  if (event == nullptr) return;
  liveRecords.fetch_sub(1, std::memory_order_relaxed);
  std::free(event);
}

long LiveEventRecords() noexcept { return liveRecords.load(std::memory_order_relaxed); }

long EventRecordsMade(int32_t cmd) noexcept {
  if (cmd < 0 || cmd >= 4) return 0;
  return recordsMade[cmd].load(std::memory_order_relaxed);
}

}  // namespace zamu
