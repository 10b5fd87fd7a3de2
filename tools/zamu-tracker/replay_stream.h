// The stream of one client of a replay: the recorded frames at their recorded pace, scaled by
// a speed factor, once or over and over.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/zamu-tracker/recording_file.h"
#include "tools/zamu-tracker/stream_server.h"

namespace zamu {

class ReplayStream : public StreamSource {
 public:
  // speed > 0: 2 plays twice as fast. With loop, each round starts one average frame interval
  // (at least a millisecond) after the previous round's last frame.
  ReplayStream(std::shared_ptr<const std::vector<RecordedFrame>> frames, double speed, bool loop);

  bool Next(StreamStep* step) override;

 private:
  const std::shared_ptr<const std::vector<RecordedFrame>> frames_;
  const double speed_;
  const bool loop_;
  uint64_t roundLength_ = 0;  // microseconds from one round's start to the next's
  uint64_t roundStart_ = 0;
  size_t index_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_REPLAY_STREAM_H_
