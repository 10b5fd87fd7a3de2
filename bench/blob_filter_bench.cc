// The filter stage of zamu-tracker relay and tuio --smooth, per blob: smoothing alone, and
// smoothing with prediction and placement, against the stage's own pass with nothing to do
// (the frame copied, positions checked for NaN).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/piece_benchmarks.h"
#include "tools/blob_filter/blob_stage.h"

namespace zamu {
namespace bench {
namespace {

enum class Work { kPass, kSmooth, kAll };

// `blobs` blobs on circles of their own, 60 frames a second.
void StageFrames(benchmark::State& state, int blobs, Work work) {
  BlobStageOptions options;
  if (work != Work::kPass) options.smooth = kDefaultOneEuro;
  if (work == Work::kAll) {
    options.predictSeconds = 0.016;
    options.place = Placement{0.5, 0, 1, 1};
  }
  BlobStage stage(options);
  constexpr int kFrames = 600;
  std::vector<std::vector<BlobSample>> track(kFrames);
  for (int f = 0; f < kFrames; ++f) {
    for (int b = 0; b < blobs; ++b) {
      const double angle = 2 * 3.14159265358979 * (f / 60.0 + b / 7.0);
      track[f].push_back({b + 1, static_cast<float>(0.5 + 0.3 * std::cos(angle)),
                          static_cast<float>(0.5 + 0.3 * std::sin(angle)), 0, 0, 0});
    }
  }
  std::vector<BlobSample> frame;
  int64_t f = 0;
  for (auto _ : state) {
    frame = track[f % kFrames];
    stage.Apply(&frame, static_cast<double>(f) / 60);
    benchmark::DoNotOptimize(frame.data());
    ++f;
  }
  state.counters["blob"] = benchmark::Counter(
      blobs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

void RegisterBlobFilterBenchmarks(std::vector<PairedFigure>* figures) {
  const Metric perBlob{Metric::kCounter, "blob", 1e9};
  for (int blobs : {1, 20, 255}) {
    const std::string base = "stage/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/pass").c_str(), StageFrames, blobs, Work::kPass);
    benchmark::RegisterBenchmark((base + "/smooth").c_str(), StageFrames, blobs, Work::kSmooth);
    benchmark::RegisterBenchmark((base + "/all").c_str(), StageFrames, blobs, Work::kAll);
    const std::string what = "filter stage, frames of " + std::to_string(blobs) + " blobs: ";
    figures->push_back({what + "1€ filter vs the bare pass", "ns/blob", base + "/smooth",
                        base + "/pass", perBlob});
    figures->push_back({what + "filter, prediction and placement vs the bare pass", "ns/blob",
                        base + "/all", base + "/pass", perBlob});
  }
}

}  // namespace bench
}  // namespace zamu
