// Cuts a tracker byte stream into frames the way the module's receiver does: one byte at a
// time, a frame ends at each end marker, more than 8192 bytes without a complete frame is a
// fault, and so is a frame whose size is not 8 + 24 * count.
#ifndef ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_
#define ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {

class StreamCutter {
 public:
  enum class State { kOpen, kSizeMismatch, kOverflow };  // a receiver closes in the last two

  // Takes bytes until the stream faults; the bytes after a fault are ignored.
  void Feed(const std::string& bytes);

  State state() const { return state_; }
  // Well-formed frames, end marker included. A bare marker makes no frame, as in a receiver.
  const std::vector<std::string>& frames() const { return frames_; }
  // Bytes of the frame still unfinished (those of the faulty frame after a fault).
  const std::string& pending() const { return pending_; }

 private:
  State state_ = State::kOpen;
  std::vector<std::string> frames_;
  std::string pending_;
};

// The samples of a well-formed frame, decoded from little-endian.
std::vector<BlobSample> DecodeSamples(const std::string& frame);

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_
