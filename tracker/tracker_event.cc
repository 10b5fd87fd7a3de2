#include "tracker/tracker_event.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tracker/event_counts.h"
#include "tracker/record_allocation_seam.h"

namespace zamu {
namespace {

// Records are made on the network thread and freed on the host thread: each side counts on a
// cache line of its own, so that neither's count stalls the other. The test seam's filter is
// read where records are made.
struct alignas(64) MadeCounts {
  std::atomic<long> all{0};
  std::atomic<long> byCmd[4] = {{0}, {0}, {0}, {0}};
  std::atomic<RecordAllocationFilter> filter{nullptr};
};
struct alignas(64) FreedCount {
  std::atomic<long> value{0};
};
MadeCounts recordsMade;
FreedCount recordsFreed;

TrackerEvent* Allocate(size_t size, int32_t cid, int32_t cmd) noexcept {
  const RecordAllocationFilter filter = recordsMade.filter.load(std::memory_order_relaxed);
  if (filter != nullptr && !filter(cmd)) return nullptr;
  auto* event = static_cast<TrackerEvent*>(std::malloc(size));
  if (event == nullptr) return nullptr;
  event->CID = cid;
  event->CMD = cmd;
  recordsMade.all.fetch_add(1, std::memory_order_release);
  if (cmd >= 0 && cmd < 4) recordsMade.byCmd[cmd].fetch_add(1, std::memory_order_relaxed);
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
  recordsFreed.value.fetch_add(1, std::memory_order_release);
  std::free(event);
}

void RetagShortEvent(TrackerEvent* event, int32_t cid, int32_t cmd) noexcept {
  if (event == nullptr) return;
  if (event->CMD >= 0 && event->CMD < 4) {
    recordsMade.byCmd[event->CMD].fetch_sub(1, std::memory_order_relaxed);
  }
  if (cmd >= 0 && cmd < 4) recordsMade.byCmd[cmd].fetch_add(1, std::memory_order_relaxed);
  event->CID = cid;
  event->CMD = cmd;
}

void SetRecordAllocationFilter(RecordAllocationFilter filter) noexcept {
  recordsMade.filter.store(filter, std::memory_order_relaxed);
}

long LiveEventRecords() noexcept {
  // Freed first: every record counted freed is then counted made too, so the figure is never
  // below the truth (it may count a record freed in between as live).
  const long freed = recordsFreed.value.load(std::memory_order_acquire);
  return recordsMade.all.load(std::memory_order_acquire) - freed;
}

long EventRecordsMade(int32_t cmd) noexcept {
  if (cmd < 0 || cmd >= 4) return 0;
  return recordsMade.byCmd[cmd].load(std::memory_order_relaxed);
}

}  // namespace zamu
