// Why a frame closed the stream, told from its bytes: where the end marker came and where the
// count puts it, what a short or long run of sample bytes amounts to, which sample and field
// hold marker bytes. Each explainer gets the stream from the frame's first byte on, as far as it
// is known (bytes after the fault help: they show where the frame really ended).
#ifndef ZAMU_TOOLS_STREAM_CHECK_FAULT_DIAGNOSIS_H_
#define ZAMU_TOOLS_STREAM_CHECK_FAULT_DIAGNOSIS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/stream_check/stream_report.h"

namespace zamu {

struct Diagnosis {
  std::vector<std::string> details;
  std::vector<Warning> warnings;
};

// The frame at stream offset `offset` ended at a marker with `sampleBytes` bytes after its head
// (negative when the marker came inside the head), which do not make `count` samples.
Diagnosis ExplainCountMismatch(const uint8_t* bytes, size_t known, uint64_t offset, int count,
                               int64_t sampleBytes);

// The receiver gave up after `limit` bytes from `offset` without an end marker.
Diagnosis ExplainNoMarker(const uint8_t* bytes, size_t known, uint64_t offset, size_t limit);

// The stream ended after the `size` bytes of an unfinished frame at `offset`.
Diagnosis ExplainCutOff(const uint8_t* bytes, size_t size, uint64_t offset);

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_FAULT_DIAGNOSIS_H_
