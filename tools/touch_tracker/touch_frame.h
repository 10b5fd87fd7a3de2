// Frames of touch blobs whose samples never hold the end marker (43 43 56 00): a value whose
// bytes would make one, alone or with its neighbour's, is moved by its last bit, a change far
// below any touch screen's resolution. The board's ids never start with the marker's tail, so
// the value to move is always a float.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_FRAME_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_FRAME_H_

#include <string>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {
namespace touch {

std::string EncodeTouchFrame(std::vector<BlobSample> blobs);

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_FRAME_H_
