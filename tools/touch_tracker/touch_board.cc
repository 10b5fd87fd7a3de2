/*
 * Keeps the touches of each page and turns successive reports into positions, velocities and ids
 * for the frames. Apply builds a page's new touch map from its old one, Remove drops a page whole,
 * and Blobs reads the result. Both writers keep blobs_ equal to the touches with a nonzero id,
 * which the limit relies on.
 */
#include "tools/touch_tracker/touch_board.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zamu {
namespace touch {
namespace {

// True for an id whose first bytes on the wire are the end of the end marker (43 43 56 00):
// the bytes before an id are the previous sample's last float, so such an id could let a
// marker appear in the middle of a frame.
bool IdCouldCompleteMarker(int32_t id) {
  // The low byte goes out first: 86 is sent as 56 00 and 256 starts with 00, so TakeId passes over
  // both.
  const auto v = static_cast<uint32_t>(id);
  return (v & 0xFF) == 0x00 || (v & 0xFFFF) == 0x0056 || (v & 0xFFFFFF) == 0x005643 ||
         v == 0x00564343;
}

float Limited(double v, float limit) {
  return static_cast<float>(std::clamp(v, static_cast<double>(-limit), static_cast<double>(limit)));
}

}  // namespace

int32_t TouchBoard::TakeId() {
  for (;;) {
    int32_t id = nextId_;
    // Wraps to 1, not 0, because id 0 marks an ignored touch.
    nextId_ = nextId_ == std::numeric_limits<int32_t>::max() ? 1 : nextId_ + 1;
    if (!IdCouldCompleteMarker(id)) return id;
  }
}

bool TouchBoard::Apply(PageId pageId, const PageReport& report, NewIds* newIds, std::string* why) {
  auto found = pages_.find(pageId);
  const bool known = found != pages_.end();
  if (known && report.timeMs < found->second.timeMs) {
    *why = "the page's clock ran backwards";
    return false;
  }
  Page& page = pages_[pageId];
  const double dt = known ? (report.timeMs - page.timeMs) / 1000 : 0;
  std::map<uint32_t, Touch> next;
  for (const ReportedTouch& reported : report.touches) {
    auto before = page.touches.find(reported.key);
    Touch touch;
    if (before == page.touches.end()) {
      // Touches that lift in this same report still count here, as they are subtracted only after
      // the loop.
      if (blobs_ < kMaxBlobs) {
        touch.id = TakeId();
        ++blobs_;
        newIds->emplace_back(reported.key, touch.id);
      } else {
        ++ignored_;
      }
    } else {
      // The id comes along too, so a touch ignored at first keeps id 0 even when room appears
      // later.
      touch = before->second;
      if (dt > 0) {
        const double dx = (reported.x - touch.x) / dt, dy = (reported.y - touch.y) / dt;
        // Taken before dx and dy are overwritten. From rest, a move of 0.1 in 50 ms gives dx 2 and
        // accel 2 / 0.05 = 40.
        const double speed = std::hypot(touch.dx, touch.dy);
        touch.dx = Limited(dx, kMaxSpeed);
        touch.dy = Limited(dy, kMaxSpeed);
        touch.accel = Limited((std::hypot(touch.dx, touch.dy) - speed) / dt, kMaxAccel);
      }
      page.touches.erase(before);
    }
    touch.x = reported.x;
    touch.y = reported.y;
    next.emplace(reported.key, touch);
  }
  // Touches carried over were erased above, so what remains here has lifted.
  for (const auto& [key, lifted] : page.touches) {
    if (lifted.id != 0) --blobs_;
  }
  page.touches = std::move(next);
  page.timeMs = report.timeMs;
  return true;
}

bool TouchBoard::Remove(PageId pageId) {
  auto found = pages_.find(pageId);
  if (found == pages_.end()) return false;
  bool had = false;
  for (const auto& [key, touch] : found->second.touches) {
    if (touch.id != 0) {
      --blobs_;
      had = true;
    }
  }
  pages_.erase(found);
  return had;
}

std::vector<BlobSample> TouchBoard::Blobs() const {
  std::vector<BlobSample> out;
  out.reserve(blobs_);
  for (const auto& [pageId, page] : pages_) {
    for (const auto& [key, t] : page.touches) {
      if (t.id != 0) out.push_back(BlobSample{t.id, t.x, t.y, t.dx, t.dy, t.accel});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const BlobSample& a, const BlobSample& b) { return a.id < b.id; });
  return out;
}

}  // namespace touch
}  // namespace zamu
