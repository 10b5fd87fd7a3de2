// A test seam on the allocation of event records, so that tests can drive the tracker link's
// paths for memory that runs out. Production code never sets it; unset, it costs one relaxed
// load per record allocated.
#ifndef ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_
#define ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_

#include <cstdint>

namespace zamu {

// Asked before each record is allocated, on whichever thread allocates it, with the CMD the
// record is made with; false makes that allocation fail.
using RecordAllocationFilter = bool (*)(int32_t cmd);

// Installs `filter` for every allocation from now on; null removes it.
void SetRecordAllocationFilter(RecordAllocationFilter filter) noexcept;

}  // namespace zamu

#endif  // ZAMU_TRACKER_RECORD_ALLOCATION_SEAM_H_
