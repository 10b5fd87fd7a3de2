// The messages between the touch page and the tool, binary and little-endian.
//
// Page to tool, a report of every pointer down on the page at one moment:
//   byte 0 kind (1), byte 1 count n (0 to 255), bytes 2-3 zero, bytes 4-11 the page's clock in
//   milliseconds (float64), then n entries of 12 bytes: the touch's key (uint32, new for every
//   touch of the page), x and y (float32, 0 to 1 over the touch area, y down).
// Tool to page, the ids given to new touches:
//   byte 0 kind (2), byte 1 count n, bytes 2-3 zero, then n entries of 8 bytes: key, id (uint32).
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_PAGE_REPORT_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_PAGE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zamu {
namespace touch {

inline constexpr size_t kReportHeaderBytes = 12;
inline constexpr size_t kReportEntryBytes = 12;
inline constexpr size_t kMaxReportBytes = kReportHeaderBytes + 255 * kReportEntryBytes;

struct ReportedTouch {
  uint32_t key;
  float x, y;  // clamped to 0..1
};

struct PageReport {
  double timeMs = 0;
  std::vector<ReportedTouch> touches;
};

// Decodes one message of a page. False, with the reason in *why, for a message that is not a
// well-formed report: wrong kind or size, a count that does not match, a clock or position
// that is not a number, a key given twice. Positions outside the area are clamped.
bool DecodeReport(const std::string& bytes, PageReport* out, std::string* why);

// The ids message for the (key, id) pairs given (at most 255 of them are sent).
std::string EncodeIds(const std::vector<std::pair<uint32_t, int32_t>>& ids);

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_PAGE_REPORT_H_
