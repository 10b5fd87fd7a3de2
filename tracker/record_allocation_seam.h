// Test seams on the allocation of event records and of the queue's array, so that tests can
// drive the tracker link's paths for memory that runs out. Production code never sets them;
// unset, they cost one relaxed load per allocation.
#ifndef ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_
#define ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_

#include <cstddef>
#include <cstdint>

namespace zamu {

// Asked before each record is allocated, on whichever thread allocates it, with the CMD the
// record is made with; false makes that allocation fail.
using RecordAllocationFilter = bool (*)(int32_t cmd);

// Installs `filter` for every allocation from now on; null removes it.
void SetRecordAllocationFilter(RecordAllocationFilter filter) noexcept;

// Asked before an event queue's array of record pointers grows, with the slots it would have;
// false makes the growth fail. Growth is rare, so this costs nothing per record.
using QueueGrowthFilter = bool (*)(size_t slots);
void SetQueueGrowthFilter(QueueGrowthFilter filter) noexcept;

}  // namespace zamu

#endif  // ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_
