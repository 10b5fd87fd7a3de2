// One event as the script received it, handed from event delivery to the page's feed. Texts
// come already in JSON form, written by the same code that writes zamu-host's --json lines.
#ifndef ZAMU_TOOLS_BLOB_VIEW_VIEW_EVENT_H_
#define ZAMU_TOOLS_BLOB_VIEW_VIEW_EVENT_H_

#include <cstdint>
#include <string>

namespace zamu {
namespace blob_view {

struct ViewEvent {
  int32_t cmd = 0;
  int32_t cid = 0;
  uint64_t blobs = 0;  // length of the VEV list (frames)
  // The address the event concerns as a JSON string, quotes included ("" when unknown).
  std::string addressJson = "\"\"";
  // The property list as JSON; may stay empty while nobody watches.
  std::string json;
};

}  // namespace blob_view
}  // namespace zamu

#endif  // ZAMU_TOOLS_BLOB_VIEW_VIEW_EVENT_H_
