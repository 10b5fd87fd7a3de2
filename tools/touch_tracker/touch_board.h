// Every page's touches as blobs: ids unique across pages and stable for a touch's life,
// positions as reported, velocity and the speed's rate of change from successive reports.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_BOARD_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_BOARD_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/touch_tracker/page_report.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace touch {

// At most this many touches are blobs at a time (a frame's count byte); further ones are
// ignored for as long as they last.
inline constexpr size_t kMaxBlobs = 255;
// Speeds (units per second) and rates of change (units per second squared) are kept within
// these, so that a burst of reports a microsecond apart gives finite, sane numbers.
inline constexpr float kMaxSpeed = 100;
inline constexpr float kMaxAccel = 10000;

class TouchBoard {
 public:
  using PageId = uint64_t;
  using NewIds = std::vector<std::pair<uint32_t, int32_t>>;  // key, id

  // Replaces the page's touches with those of the report: touches it no longer names have
  // lifted. The ids of touches new to the board are appended to *newIds. False, with *why and
  // nothing changed, when the page's clock ran backwards.
  bool Apply(PageId page, const PageReport& report, NewIds* newIds, std::string* why);
  // Takes the page's touches away (it closed or went quiet). True when it had any.
  bool Remove(PageId page);

  size_t blobs() const { return blobs_; }        // touches that are blobs now
  uint64_t ignored() const { return ignored_; }  // touches ignored since the start
  // The blobs, in the order of their ids.
  std::vector<BlobSample> Blobs() const;

 private:
  struct Touch {
    int32_t id = 0;  // 0: ignored
    float x = 0, y = 0, dx = 0, dy = 0, accel = 0;
  };
  struct Page {
    std::map<uint32_t, Touch> touches;
    double timeMs = 0;
  };

  int32_t TakeId();

  std::map<PageId, Page> pages_;
  int32_t nextId_ = 1;
  size_t blobs_ = 0;
  uint64_t ignored_ = 0;
};

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_BOARD_H_
