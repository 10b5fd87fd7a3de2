// Process-wide counts of event records, so that tests and tools can check that every record
// is freed exactly once and see which kinds were made.
#ifndef ZAMU_TRACKER_EVENT_COUNTS_H_
#define ZAMU_TRACKER_EVENT_COUNTS_H_

#include <cstdint>

namespace zamu {

// Records allocated and not yet freed.
long LiveEventRecords() noexcept;

// Records of kind cmd (0 to 3) allocated since the process started; 0 for any other cmd. A
// record made ahead of its use (a connection's closing record) counts under the kind it is made
// with until RetagShortEvent gives it its final one.
long EventRecordsMade(int32_t cmd) noexcept;

}  // namespace zamu

#endif  // ZAMU_TRACKER_EVENT_COUNTS_H_
