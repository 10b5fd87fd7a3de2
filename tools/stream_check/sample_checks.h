// The values in a good frame that a script will choke on: NaN or infinite floats, coordinates
// outside [0, 1] (the format allows them; scripts rarely expect them) and ids that appear on
// more than one sample of the frame.
#ifndef ZAMU_TOOLS_STREAM_CHECK_SAMPLE_CHECKS_H_
#define ZAMU_TOOLS_STREAM_CHECK_SAMPLE_CHECKS_H_

#include <cstdint>
#include <vector>

#include "tools/stream_check/stream_report.h"

namespace zamu {

// Appends a warning to *out for every such value among `count` samples at `samples`.
void CheckSamples(const uint8_t* samples, int count, std::vector<Warning>* out);

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_SAMPLE_CHECKS_H_
