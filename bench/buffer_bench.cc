// One frame through the receive buffer byte by byte, with the operations the handler performs
// per byte and per frame (commit, size limit, marker test, frame parse reads, reset).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_frames.h"
#include "bench/piece_benchmarks.h"
#include "tools/tracker_server/frame_builder.h"
#include "tracker/buffer_basic.h"

namespace zamu {
namespace bench {
namespace {

// The longest frame here, 255 blobs, is 8 + 24 * 255 = 6128 bytes and fits.
constexpr int32_t kLimit = 8192;

// Each iteration takes in one whole frame; the marker at its end triggers the parse and the reset,
// so the next iteration starts on an empty buffer.
void ModuleBuffer(benchmark::State& state, int blobs) {
  const std::string frame = BenchFrame(blobs);
  BUFFER_BASIC buffer;
  buffer.Reserve(kLimit);
  for (auto _ : state) {
    for (char byte : frame) {
      buffer.EnsureRoom(1);
      *buffer.GetWritePtr() = static_cast<uint8_t>(byte);
      buffer.AdvanceWrite(1);
      if (buffer.GetUnread() > kLimit) state.SkipWithError("frame too long");
      // Fewer than four unread bytes cannot hold a marker, and the compare looks back four bytes
      // from the write position.
      if (buffer.GetUnread() >= 4 &&
          std::memcmp(buffer.GetWritePtr() - 4, kFrameMarker, sizeof kFrameMarker) == 0) {
        // Taking the marker back off leaves header and samples. For 20 blobs, 488 bytes become 484
        // here, then 480 past the four-byte header, which must equal 24 * 20.
        buffer.AdvanceWrite(-4);
        const int32_t count = *buffer.GetReadPtr();
        buffer.AdvanceRead(4);
        if (buffer.GetUnread() != 24 * count) state.SkipWithError("size mismatch");
        benchmark::DoNotOptimize(buffer.GetReadPtr());
        buffer.Reset();
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The same per-byte work on a plain array, where length is the only state and has to return to 0
// after each frame.
void BaselineBuffer(benchmark::State& state, int blobs) {
  const std::string frame = BenchFrame(blobs);
  uint8_t data[kLimit];
  size_t length = 0;
  for (auto _ : state) {
    for (char byte : frame) {
      data[length++] = static_cast<uint8_t>(byte);
      if (length > kLimit) state.SkipWithError("frame too long");
      if (length >= 4 && std::memcmp(data + length - 4, kFrameMarker, sizeof kFrameMarker) == 0) {
        length -= 4;
        // Nothing is read off the front here, so the four header bytes stay in the sum: 484 = 4 +
        // 24 * 20.
        if (length != 4 + 24 * static_cast<size_t>(data[0])) state.SkipWithError("size mismatch");
        benchmark::DoNotOptimize(data);
        length = 0;
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterBufferBenchmarks(std::vector<PairedFigure>* figures) {
  for (int blobs : kBlobCounts) {
    const std::string base = "buffer/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/module").c_str(), ModuleBuffer, blobs);
    benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselineBuffer, blobs);
    figures->push_back(
        {"buffer: one frame of " + std::to_string(blobs) + " blobs, committed byte by byte",
         "ns/frame", base + "/module", base + "/baseline", Metric{}});
  }
}

}  // namespace bench
}  // namespace zamu
