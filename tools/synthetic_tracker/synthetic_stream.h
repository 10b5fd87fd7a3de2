// The stream of one client of the synthetic tracker: a frame of the blob field every 1/fps
// seconds, with an optional fault after a number of good frames.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_STREAM_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_STREAM_H_

#include <cstdint>

#include "tools/synthetic_tracker/blob_field.h"
#include "tools/synthetic_tracker/fault_kind.h"
#include "tools/synthetic_tracker/stream_server.h"

namespace zamu {

struct SyntheticStreamOptions {
  int blobs = 5;  // 0 to 255
  double fps = 30;
  FaultKind fault = FaultKind::kNone;
  int goodFrames = 3;  // well-formed frames before the fault
};

// The bytes that stand in for frame number goodFrames, by fault kind:
//   count-mismatch     the frame with its count byte one more than its samples (one less at 255)
//   no-marker          8193 bytes of 0x55, no end marker among them
//   marker-in-samples  the frame with the end marker as its first sample's x (a sample is added
//                      when the frame has none)
//   cut-off            the first half of the frame, after which the connection is closed
// Except after cut-off, well-formed frames follow.
class SyntheticStream : public StreamSource {
 public:
  SyntheticStream(const SyntheticStreamOptions& options, uint64_t seed);

  bool Next(StreamStep* step) override;

 private:
  std::string FaultBytes(const std::vector<BlobSample>& samples) const;

  const SyntheticStreamOptions options_;
  BlobField field_;
  int64_t frame_ = 0;
  bool over_ = false;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_STREAM_H_
