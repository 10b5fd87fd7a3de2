// One frame through the frame cutter, as the handler cuts it: wholly inside one received run
// (cut in place), or split across two runs (its first half kept in the receive buffer). The
// baseline finds the marker with the same search over a plain array and checks the size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_frames.h"
#include "bench/piece_benchmarks.h"
#include "tracker/buffer_basic.h"
#include "tracker/end_marker_search.h"
#include "tracker/frame_cutter.h"

namespace zamu {
namespace bench {
namespace {

// Takes every frame and looks at it, nothing more.
struct TouchingSink {
  bool OnFrame(int32_t count, const uint8_t* samples, int64_t) {
    benchmark::DoNotOptimize(samples);
    benchmark::DoNotOptimize(count);
    return true;
  }
  void OnEmptyMarker(int64_t) {}
  void OnClose(const StreamClose&) { closed = true; }
  bool closed = false;
};

void ModuleCut(benchmark::State& state, int blobs, bool split) {
  const std::string frame = BenchFrame(blobs);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  const int32_t size = static_cast<int32_t>(frame.size());
  const int32_t first = split ? size / 2 : size;
  BUFFER_BASIC buffer;
  buffer.Reserve(FrameCutter::kMaxFrameBytes);
  FrameCutter cutter(buffer);
  TouchingSink sink;
  for (auto _ : state) {
    cutter.Consume(bytes, first, sink);
    if (split) cutter.Consume(bytes + first, size - first, sink);
  }
  if (sink.closed) state.SkipWithError("the cutter closed the stream");
  state.SetItemsProcessed(state.iterations());
}

void BaselineCut(benchmark::State& state, int blobs, bool split) {
  const std::string frame = BenchFrame(blobs);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  const size_t size = frame.size();
  uint8_t held[FrameCutter::kMaxFrameBytes];
  for (auto _ : state) {
    const uint8_t* data = bytes;
    if (split) {  // the first half waits in an array for the rest
      std::memcpy(held, bytes, size / 2);
      std::memcpy(held + size / 2, bytes + size / 2, size - size / 2);
      data = held;
    }
    const uint8_t* marker = FindEndMarker(data, data + size);
    if (marker == nullptr ||
        static_cast<size_t>(marker - data) != 4 + 24 * static_cast<size_t>(data[0])) {
      state.SkipWithError("size mismatch");
    }
    benchmark::DoNotOptimize(marker);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterCutBenchmarks(std::vector<PairedFigure>* figures) {
  for (const bool split : {false, true}) {
    for (int blobs : kBlobCounts) {
      const std::string base = std::string(split ? "cut-split/" : "cut/") + std::to_string(blobs);
      benchmark::RegisterBenchmark((base + "/module").c_str(), ModuleCut, blobs, split);
      benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselineCut, blobs, split);
      figures->push_back({"cut: one frame of " + std::to_string(blobs) + " blobs, " +
                              (split ? "split across two runs" : "inside one run"),
                          "ns/frame", base + "/module", base + "/baseline", Metric{}});
    }
  }
}

}  // namespace bench
}  // namespace zamu
