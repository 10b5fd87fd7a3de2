// --changes: the events of run mode as changes of each connection's blobs, in the spirit of the
// add/set/del lines of the usual tracker dump tools. One line when a blob id appears, when it
// moves (at most one per id and frame) and when it disappears, besides the connection's own
// open, failed and close:
//
//    0.000 CID 1 open 127.0.0.1:7000
//    0.034 CID 1 add 7 at 0.5532 0.6966 v -0.1366 0.0252
//    0.067 CID 1 move 7 to 0.5487 0.6975 v -0.1364 0.0259
//    1.234 CID 1 del 7
//    2.000 CID 1 close
//
// Each line starts with the event's delivery time, in seconds since the run began; an add or a
// move ends with the blob's velocity (dx, dy). With JSON, one object a line, the time last:
// {"CID":1,"change":"add","id":7,"x":0.5532,"y":0.6966,...,"time":0.034}.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CHANGE_VIEW_H_
#define ZAMU_TOOLS_ZAMU_HOST_CHANGE_VIEW_H_

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/moa_types.h"
#include "stage/host.h"
#include "tracker/tracker_event.h"

namespace zamu {

class ChangeView {
 public:
  ChangeView(std::ostream& out, bool json) : out_(out), json_(json) {}

  // One delivered event at `seconds` into the run: CMD 0 opened (address: where it was opened
  // to), CMD 1 failed, CMD 2 closed (its blobs are deleted first), CMD 3 a frame with its blobs
  // in frame order.
  void Event(int32_t cmd, int32_t cid, const std::string& address,
             const std::vector<BlobSample>& blobs, double seconds = 0);

 private:
  void Frame(int32_t cid, const std::vector<BlobSample>& blobs);
  void Connection(int32_t cid, const char* change, const std::string& address);
  void Blob(int32_t cid, const char* change, const BlobSample& blob);
  void Deleted(int32_t cid, int32_t id);
  // Starts line_ for connection `cid`: the time (text) or the object's first key (JSON).
  void Begin(int32_t cid);
  // Ends line_ (JSON: with the time) and writes it.
  void End();

  std::ostream& out_;
  const bool json_;
  std::map<int32_t, std::map<int32_t, BlobSample>> live_;  // per connection, by id
  std::string line_;
  double seconds_ = 0;  // of the event being written
};

// The blobs of a frame event's VEV list, as the handler got them.
std::vector<BlobSample> BlobsOfEvent(stage::Host& host, HostValue event);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CHANGE_VIEW_H_
