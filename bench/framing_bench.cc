// Frame cutting fed from memory through a socketpair: the test thread writes 64 KiB of whole
// frames (untimed), then calls the reader once as the reactor would. The module's reader is a
// CCRClientHandler's handle_input, queueing one event per frame; the baseline's is the plain
// frame cutter, making one heap record per frame with its samples copied and pushing it under
// a lock (the records are freed untimed, as the module's events are).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/loopback.h"
#include "bench/piece_benchmarks.h"
#include "bench/plain_frame_cutter.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace bench {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// Room for several chunks, so the untimed write never waits.
constexpr int kPairRoom = 4 * kChunkBytes;

void FreeQueued(CCRConnector& connector) {
  while (TrackerEvent* event = connector.PopEvent()) FreeEvent(event);
}

void ModuleFraming(benchmark::State& state, int blobs) {
  const std::string chunk = FramesFitting(blobs, kChunkBytes);
  SocketPair pair(kPairRoom);
  CCRConnector connector;
  // Driven directly, never registered with a reactor: the test thread plays the reactor.
  auto* handler = new CCRClientHandler;
  handler->set_connector(&connector);
  handler->peer().set_handle(pair.reader.Release());
  for (auto _ : state) {
    state.PauseTiming();
    FreeQueued(connector);
    const bool sent = SendAll(pair.writer.get(), chunk.data(), chunk.size());
    state.ResumeTiming();
    if (!sent || handler->handle_input(handler->get_handle()) != 0) {
      state.SkipWithError("the handler closed the stream");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
  handler->handle_close(handler->get_handle(), ACE_Event_Handler::READ_MASK);  // deletes it
  FreeQueued(connector);
}

void BaselineFraming(benchmark::State& state, int blobs) {
  const std::string chunk = FramesFitting(blobs, kChunkBytes);
  SocketPair pair(kPairRoom);
  PlainFrameCutter cutter;
  std::mutex lock;
  std::vector<TrackerEvent*> records;
  const PlainFrameCutter::FrameSink queue = [&](const uint8_t* frame, size_t bytes) {
    TrackerEvent* record = PlainFrameRecord(frame, bytes);
    if (record == nullptr) return;
    std::lock_guard<std::mutex> hold(lock);
    records.push_back(record);
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (TrackerEvent* record : records) std::free(record);
    records.clear();
    const bool sent = SendAll(pair.writer.get(), chunk.data(), chunk.size());
    state.ResumeTiming();
    if (!sent || !cutter.ReadAvailable(pair.reader.get(), queue)) {
      state.SkipWithError("the cutter rejected the stream");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
  for (TrackerEvent* record : records) std::free(record);
}

}  // namespace

void RegisterFramingBenchmarks(std::vector<PairedFigure>* figures) {
  for (int blobs : kBlobCounts) {
    const std::string base = "framing/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/module").c_str(), ModuleFraming, blobs);
    benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselineFraming, blobs);
    figures->push_back(
        {"frame cutting: frames of " + std::to_string(blobs) + " blobs from a socketpair", "MB/s",
         base + "/module", base + "/baseline", Metric{Metric::kCounter, "bytes_per_second", 1e-6}});
  }
}

}  // namespace bench
}  // namespace zamu
