// zamu-tracker record: connects to a tracker and saves its stream, frame by frame, with the
// arrival time of each frame.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_RECORDER_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_RECORDER_H_

#include <cstdint>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

struct RecordOptions {
  std::string host;
  uint16_t port = 0;
  std::string file;
  double seconds = 0;   // 0: no time limit
  uint64_t frames = 0;  // 0: no frame limit
};

// Records until the tracker closes the connection, a limit is reached or `stop` turns
// readable. A record is the bytes up to and including an end marker; bytes that reach no
// marker are saved as a record of their own once 65536 have gathered or the stream ends, so
// that a replay sends the very bytes that came. Returns the exit status (0, or 1 with a message
// on stderr).
int RunRecord(const RecordOptions& options, SocketHandle stop);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_RECORDER_H_
