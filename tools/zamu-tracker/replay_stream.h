// The stream of one client of a replay: the recorded frames at their recorded pace, scaled by
// a speed factor, once or over and over. Read from the file record by record as they are sent,
// so a replay holds one record per client whatever the recording's length.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_

#include <cstdint>
#include <string>

#include "tools/synthetic_tracker/stream_server.h"
#include "tools/zamu-tracker/recording_file.h"

namespace zamu {

// What a replay needs to know of a whole recording before its first client: found by reading
// it through once, which also finds a damaged file before anyone connects.
struct RecordingOutline {
  uint64_t records = 0;
  uint64_t firstMicros = 0, lastMicros = 0;
};

// False, with the reason in *error, when the file can't be read, isn't a recording or is
// damaged.
bool OutlineRecording(const std::string& path, RecordingOutline* outline, std::string* error);

class ReplayStream : public StreamSource {
 public:
  // speed > 0: 2 plays twice as fast. With loop, each round starts one average frame interval
  // (at least a millisecond) after the previous round's last frame. A file that can no longer
  // be read as it was outlined ends the stream there.
  ReplayStream(std::string path, const RecordingOutline& outline, double speed, bool loop);

  bool Next(StreamStep* step) override;

 private:
  const std::string path_;
  const RecordingOutline outline_;
  const double speed_;
  const bool loop_;
  uint64_t roundLength_ = 0;  // microseconds from one round's start to the next's
  uint64_t roundStart_ = 0;
  uint64_t index_ = 0;  // records of this round sent
  bool open_ = false;
  RecordingReader reader_;
  RecordedFrame frame_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_
