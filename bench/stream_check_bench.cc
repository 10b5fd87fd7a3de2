// zamu-tracker check and dump against the module's own receive: both take a good stream of
// 10 000 frames through a socketpair in 64 KiB runs (each run written untimed). The check cuts
// it with the tracker library's frame cutter and writes its report (text or JSON, the output
// discarded); the module's handler cuts it in handle_input and queues one event per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/loopback.h"
#include "bench/piece_benchmarks.h"
#include "tools/stream_check/report_writers.h"
#include "tools/stream_check/stream_checker.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kFrames = 10000;
constexpr size_t kRunBytes = 64 * 1024;

// The stream cut into runs of whole frames of at most kRunBytes.
std::vector<std::string> StreamRuns(int blobs) {
  const std::string frame = BenchFrame(blobs);
  const size_t perRun = kRunBytes / frame.size();
  std::vector<std::string> runs;
  for (int sent = 0; sent < kFrames;) {
    const int n = static_cast<int>(std::min<size_t>(perRun, kFrames - sent));
    std::string run;
    run.reserve(frame.size() * n);
    for (int i = 0; i < n; ++i) run += frame;
    runs.push_back(std::move(run));
    sent += n;
  }
  return runs;
}

// Output that costs nothing but the formatting before it.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void CheckReport(benchmark::State& state, int blobs, bool json) {
  const std::vector<std::string> runs = StreamRuns(blobs);
  SocketPair pair(4 * kRunBytes);
  Discard discard;
  std::ostream out(&discard);
  std::vector<uint8_t> chunk(kRunBytes);
  for (auto _ : state) {
    TextReportWriter text(out);
    JsonReportWriter jsonWriter(out);
    ReportSink* writer = json ? static_cast<ReportSink*>(&jsonWriter) : &text;
    StreamChecker checker(writer, 0);
    for (const std::string& run : runs) {
      state.PauseTiming();
      const bool sent = SendAll(pair.writer.get(), run.data(), run.size());
      state.ResumeTiming();
      size_t got = 0;
      while (sent && got < run.size()) {
        ssize_t n = ::read(pair.reader.get(), chunk.data(), chunk.size());
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        checker.Feed(chunk.data(), static_cast<size_t>(n), 0.0);
      }
    }
    if (checker.Finish(StreamEnd::kStopped, "end").frames != kFrames) {
      state.SkipWithError("the check did not report every frame");
      break;
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                benchmark::Counter::kIsRate);
}

void ModuleReceive(benchmark::State& state, int blobs) {
  const std::vector<std::string> runs = StreamRuns(blobs);
  SocketPair pair(4 * kRunBytes);
  CCRConnector connector;
  // Driven directly, never registered with a reactor: the benchmark thread plays the reactor.
  auto* handler = new CCRClientHandler;
  handler->set_connector(&connector);
  handler->peer().set_handle(pair.reader.Release());
  for (auto _ : state) {
    for (const std::string& run : runs) {
      state.PauseTiming();
      while (TrackerEvent* event = connector.PopEvent()) FreeEvent(event);
      const bool sent = SendAll(pair.writer.get(), run.data(), run.size());
      state.ResumeTiming();
      if (!sent || handler->handle_input(handler->get_handle()) != 0) {
        state.SkipWithError("the handler closed the stream");
        break;
      }
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                benchmark::Counter::kIsRate);
  handler->handle_close(handler->get_handle(), ACE_Event_Handler::READ_MASK);  // deletes it
  while (TrackerEvent* event = connector.PopEvent()) FreeEvent(event);
}

}  // namespace

void RegisterStreamCheckBenchmarks(std::vector<PairedFigure>* figures) {
  for (int blobs : kBlobCounts) {
    const std::string base = "check/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/receive").c_str(), ModuleReceive, blobs);
    for (bool json : {false, true}) {
      const std::string run = base + (json ? "/json" : "/text");
      benchmark::RegisterBenchmark(run.c_str(), CheckReport, blobs, json);
      figures->push_back(
          {std::string("check report, ") + (json ? "JSON" : "text") + ": 10000 frames of " +
               std::to_string(blobs) + " blobs, against the module's receive",
           "frames/s", run, base + "/receive", Metric{Metric::kCounter, "frames", 1}});
    }
  }
}

}  // namespace bench
}  // namespace zamu
