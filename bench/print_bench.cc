// zamu-host's printing of one event, in the message window's form and as JSON, against the
// building of the same event by the module through the stand-in (the delivery run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/direct_delivery.h"
#include "bench/piece_benchmarks.h"
#include "bench/xtra_session.h"
#include "stage/host.h"
#include "tools/zamu-host/value_json.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {
namespace {

void PrintEvent(benchmark::State& state, int blobs, bool json) {
  stage::Host host;
  HostValue list = kEmptyValue;
  const HostValue script =
      host.Script("receiver", {{kHandlerName, [&](const std::vector<HostValue>& args) {
                                  host.AddRef(args[1]);  // kept past the call to print it
                                  list = args[1];
                                  return kEmptyValue;
                                }}});
  DirectDelivery direct(host.callback(), script, host.Intern(kHandlerName));
  const std::vector<BlobSample> samples = BenchSamples(blobs);
  direct.Deliver(kCmdFrame, 1, samples.data(), blobs);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = json ? ValueToJson(host, list) : host.Print(list);
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  host.Release(list);
  host.Release(script);
}

}  // namespace

void RegisterPrintBenchmarks(std::vector<PairedFigure>* figures) {
  for (int blobs : kBlobCounts) {
    const std::string base = "print/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/text").c_str(), PrintEvent, blobs, false);
    benchmark::RegisterBenchmark((base + "/json").c_str(), PrintEvent, blobs, true);
    const std::string what = "zamu-host: printing an event of " + std::to_string(blobs) + " blobs";
    const std::string building = "delivery/" + std::to_string(blobs) + "/module";
    figures->push_back({what + " vs building it", "ns/event", base + "/text", building, Metric{}});
    figures->push_back(
        {what + " as JSON vs building it", "ns/event", base + "/json", building, Metric{}});
  }
}

}  // namespace bench
}  // namespace zamu
