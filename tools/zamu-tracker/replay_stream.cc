/*
 * Reads a recording through once for its outline, then plays it to one client on a timeline
 * counted from the stream's start. Each stream has its own reader and position, so clients don't
 * disturb each other. When looping, Next reopens the file and moves roundStart_ on by
 * roundLength_.
 */
#include "tools/zamu-tracker/replay_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zamu {

bool OutlineRecording(const std::string& path, RecordingOutline* outline, std::string* error) {
  RecordingReader reader;
  if (!reader.Open(path, error)) return false;
  *outline = RecordingOutline{};
  RecordedFrame frame;
  while (reader.Next(&frame, error)) {
    if (outline->records == 0) outline->firstMicros = frame.atMicros;
    outline->lastMicros = frame.atMicros;
    ++outline->records;
  }
  return error->empty();
}

ReplayStream::ReplayStream(std::string path, const RecordingOutline& outline, double speed,
                           bool loop)
    : path_(std::move(path)), outline_(outline), speed_(speed), loop_(loop) {
  if (outline_.records == 0) return;
  const uint64_t first = outline_.firstMicros, last = outline_.lastMicros;
  // Times 10000 to 40000 over 4 records give a gap of 10000 and a round of 50000. The minimum of
  // 1000 keeps a loop advancing when every time is 0.
  const uint64_t gap =
      outline_.records > 1 && last > first ? (last - first) / (outline_.records - 1) : 0;
  roundLength_ = std::max<uint64_t>(last + gap, 1000);
}

bool ReplayStream::Next(StreamStep* step) {
  if (outline_.records == 0) return false;
  if (index_ == outline_.records) {
    if (!loop_) return false;
    index_ = 0;
    roundStart_ += roundLength_;
    open_ = false;
  }
  std::string error;
  if (!open_) {
    if (!reader_.Open(path_, &error)) return false;
    open_ = true;
  }
  if (!reader_.Next(&frame_, &error)) return false;
  ++index_;
  // Scaled from the whole elapsed time, so rounding errors don't add up over the frames: 60000 at
  // speed 2 is due at 30000.
  step->at = std::chrono::microseconds(
      std::llround(static_cast<double>(roundStart_ + frame_.atMicros) / speed_));
  step->bytes.swap(frame_.bytes);
  return true;
}

}  // namespace zamu
