// Fuzz target: the run-based frame cut against the one-byte-at-a-time model, in process. The
// input is the stream; it is cut into runs of small, medium and large sizes drawn from a seed
// that the input itself gives, and every cutting must report what the model reports.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/reference_cut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zamu::CutRecord;
  const std::string stream(reinterpret_cast<const char*>(data), size);
  const std::vector<CutRecord> expected = zamu::ModelCut(stream);
  std::seed_seq seed(stream.begin(), stream.end());
  std::mt19937 rng(seed);
  for (const size_t most : {size_t{4}, size_t{300}, size_t{9000}}) {
    std::vector<size_t> runs;
    for (size_t at = 0; at < size; at += runs.back()) runs.push_back(1 + rng() % most);
    if (zamu::RunCut(stream, runs) == expected) continue;
    std::ostringstream detail;
    for (const CutRecord& record : expected) detail << record << "; ";
    std::fprintf(stderr, "frame cutter: runs of up to %zu differ from the model: want %s\n", most,
                 detail.str().c_str());
    std::abort();
  }
  return 0;
}
