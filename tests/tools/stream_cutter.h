// A tracker byte stream cut into frames as byte strings, the way the module's receiver cuts it
// (the reference model of tests/support/reference_cut.h), for the tests of the tools' output.
#ifndef ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_
#define ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/reference_cut.h"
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
  const std::string& pending() const { return model_.held_bytes(); }

 private:
  class Sink;
  ReferenceCutter model_;
  State state_ = State::kOpen;
  std::vector<std::string> frames_;
};

// The samples of a well-formed frame, decoded from little-endian.
std::vector<BlobSample> DecodeSamples(const std::string& frame);

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_STREAM_CUTTER_H_
