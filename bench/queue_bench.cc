// The event queue: one push and one pop with a backlog waiting, and the memory one queued record
// takes. The module's queue is the connector's; the baseline is a std::deque under a std::mutex.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/piece_benchmarks.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace bench {
namespace {

constexpr size_t kBacklogs[] = {0, 10000, 1000000};

void ModulePushPop(benchmark::State& state, size_t backlog) {
  CCRConnector connector;  // frees the backlog when it goes
  for (size_t i = 0; i < backlog; ++i) connector.PushEvent(NewShortEvent(1, kCmdOpened));
  TrackerEvent* record = NewShortEvent(1, kCmdOpened);
  for (auto _ : state) {
    connector.PushEvent(record);
    record = connector.PopEvent();  // the oldest: the queue keeps its length
    benchmark::DoNotOptimize(record);
  }
  FreeEvent(record);
}

void BaselinePushPop(benchmark::State& state, size_t backlog) {
  std::mutex lock;
  std::deque<TrackerEvent*> queue;
  for (size_t i = 0; i < backlog; ++i) queue.push_back(NewShortEvent(1, kCmdOpened));
  TrackerEvent* record = NewShortEvent(1, kCmdOpened);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(record);
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      record = queue.front();
      queue.pop_front();
    }
    benchmark::DoNotOptimize(record);
  }
  FreeEvent(record);
  for (TrackerEvent* event : queue) FreeEvent(event);
}

// Bytes the allocator has handed out and not taken back, mapped blocks included.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Records of `blobs` samples pushed onto a fresh connector: the growth of the heap per record,
// the record blocks and the queue's pointer array together.
void ModuleRecordMemory(benchmark::State& state, int blobs, size_t records) {
  const std::vector<BlobSample> samples = BenchSamples(blobs);
  for (auto _ : state) {
    CCRConnector connector;
    const size_t before = HeapInUse();
    for (size_t i = 0; i < records; ++i) {
      connector.PushEvent(NewFrameEvent(1, blobs, samples.data()));
    }
    const size_t after = HeapInUse();
    state.counters["bytes"] = static_cast<double>(after - before) / static_cast<double>(records);
  }
}

// The floor: the record's own bytes and the one pointer that queues it.
void BaselineRecordMemory(benchmark::State& state, int blobs) {
  for (auto _ : state) {
    state.counters["bytes"] = static_cast<double>(FrameEventSize(blobs) + sizeof(TrackerEvent*));
  }
}

}  // namespace

void RegisterQueueBenchmarks(std::vector<PairedFigure>* figures) {
  for (size_t backlog : kBacklogs) {
    const std::string base = "queue/" + std::to_string(backlog);
    benchmark::RegisterBenchmark((base + "/module").c_str(), ModulePushPop, backlog);
    benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselinePushPop, backlog);
    figures->push_back({"queue: one push and one pop, " + std::to_string(backlog) + " waiting",
                        "ns", base + "/module", base + "/baseline", Metric{}});
  }
  for (int blobs : kBlobCounts) {
    const size_t records = blobs == 255 ? 10000 : 100000;  // keeps the heap under 100 MB
    const std::string base = "queue-memory/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/module").c_str(), ModuleRecordMemory, blobs, records)
        ->Iterations(1);
    benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselineRecordMemory, blobs)
        ->Iterations(1);
    figures->push_back({"queue: memory per queued record of " + std::to_string(blobs) + " blobs (" +
                            std::to_string(records) + " queued)",
                        "bytes", base + "/module", base + "/baseline",
                        Metric{Metric::kCounter, "bytes", 1}});
  }
}

}  // namespace bench
}  // namespace zamu
