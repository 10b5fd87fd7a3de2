// Delivery through the stand-in host: one idle notification hands one queued frame event to the
// script's handler. The module is zamu.xtra loaded as the host loads it; its queue is filled
// over loopback, untimed, in batches. The baseline builds the same list with DirectDelivery.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/direct_delivery.h"
#include "bench/piece_benchmarks.h"
#include "bench/xtra_session.h"
#include "host/moa_ids.h"
#include "stage/host.h"
#include "tests/support/minimal_host.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace bench {
namespace {

// Every service the module may query through the host callback.
uint64_t ServiceQueries(const stage::Host& host) {
  static const MoaID* const kServices[] = {
      &kIID_HostValueServices,
      &kIID_HostListServices,
      &kIID_HostCallServices,
      &kIID_HostXValueServices,
      &kIID_HostNotificationService,
      &kIID_HostServiceA,
      &kIID_HostServiceB,
      &kIID_HostServiceC,
      &kIID_HostServiceD,
      &kIID_HostServiceE,
      &kIID_HostServiceF,
      &kIID_HostServiceG,
  };
  uint64_t queries = 0;
  for (const MoaID* id : kServices) queries += host.Stats(*id).queries;
  return queries;
}

// Frames per batch: enough that refills are rare, few enough to keep the queue small.
size_t BatchFrames(int blobs) { return blobs == 0 ? 20000 : blobs == 20 ? 4000 : 400; }

// Queues `frames` events on the object (behind the CMD 0 of a new connection, before its CMD 2)
// and waits until all of them are queued. Pumps the connection's CMD 0 out again.
class QueueFiller {
 public:
  QueueFiller(XtraSession* session, int blobs) : session_(session), frames_(BatchFrames(blobs)) {
    const std::string frame = BenchFrame(blobs);
    for (size_t i = 0; i < frames_; ++i) bytes_ += frame;
  }

  size_t frames() const { return frames_; }
  int extraPumps() const { return extraPumps_; }

  // False, with the reason in *error, when the batch did not arrive.
  bool Refill(std::string* error) {
    if (connections_ > 0) Pump();  // the previous connection's CMD 2
    if (session_->Open(server_.address()) != 0) return Fail("Open failed", error);
    const size_t index = connections_++;
    if (!server_.WaitForConnections(connections_, std::chrono::seconds(10)) ||
        !server_.Send(index, bytes_) || !server_.Close(index)) {
      return Fail("the tracker could not send", error);
    }
    // The handler leaves the registry after queueing its last frame and its CMD 2.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session_->ConnectionCount() != 0) {
      if (std::chrono::steady_clock::now() > deadline) return Fail("frames did not arrive", error);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    Pump();  // CMD 0
    return true;
  }

 private:
  void Pump() {
    session_->host().PumpIdle(1);
    ++extraPumps_;
  }
  bool Fail(const char* why, std::string* error) {
    *error = why;
    return false;
  }

  XtraSession* const session_;
  ScriptedTrackerServer server_;
  const size_t frames_;
  std::string bytes_;
  size_t connections_ = 0;
  int extraPumps_ = 0;
};

// Through the stand-in's services, or (minimal) through services that only hand out values and
// count calls, the stand-in forwarding its queries to them while the notifications run.
void ModuleDelivery(benchmark::State& state, std::string xtraPath, int blobs, bool minimal) {
  stage::Host host;
  uint64_t calls = 0;
  std::string error;
  auto session = XtraSession::Create(
      host, xtraPath,
      [&calls](const std::vector<HostValue>&) {
        ++calls;
        return kEmptyValue;
      },
      &error);
  if (session == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (session->ReactorRun() == -1) {
    state.SkipWithError("reactor_run failed");
    return;
  }
  QueueFiller filler(session.get(), blobs);
  MinimalServices services;
  size_t left = 0;
  uint64_t queries = 0;
  uint64_t mark = ServiceQueries(host);
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      host.ForwardServiceQueries(nullptr);
      queries += ServiceQueries(host) - mark;
      if (!filler.Refill(&error)) {
        state.SkipWithError(error.c_str());
        break;
      }
      left = filler.frames();
      mark = ServiceQueries(host);
      if (minimal) host.ForwardServiceQueries(&services);
      state.ResumeTiming();
    }
    host.PumpIdle(1);
    --left;
  }
  host.ForwardServiceQueries(nullptr);
  queries += ServiceQueries(host) - mark;
  const auto delivered = static_cast<uint64_t>(state.iterations());
  if (calls + services.handlerCalls() != delivered + static_cast<uint64_t>(filler.extraPumps())) {
    state.SkipWithError("a notification found the queue empty");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["queries"] = static_cast<double>(queries) / static_cast<double>(delivered);
}

void BaselineDelivery(benchmark::State& state, int blobs) {
  stage::Host host;
  uint64_t calls = 0;
  const HostValue script =
      host.Script("receiver", {{kHandlerName, [&calls](const std::vector<HostValue>&) {
                                  ++calls;
                                  return kEmptyValue;
                                }}});
  DirectDelivery direct(host.callback(), script, host.Intern(kHandlerName));
  const std::vector<BlobSample> samples = BenchSamples(blobs);
  TrackerEvent* event = NewFrameEvent(1, blobs, samples.data());
  const uint64_t mark = ServiceQueries(host);
  for (auto _ : state) direct.Deliver(*event);
  const uint64_t queries = ServiceQueries(host) - mark;
  if (calls != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a call failed");
  state.SetItemsProcessed(state.iterations());
  state.counters["queries"] =
      static_cast<double>(queries) / static_cast<double>(state.iterations());
  FreeEvent(event);
  host.Release(script);
}

}  // namespace

void RegisterDeliveryBenchmarks(std::vector<PairedFigure>* figures, const std::string& xtraPath) {
  for (int blobs : kBlobCounts) {
    const std::string base = "delivery/" + std::to_string(blobs);
    benchmark::RegisterBenchmark((base + "/module").c_str(), ModuleDelivery, xtraPath, blobs,
                                 false);
    benchmark::RegisterBenchmark((base + "/minimal").c_str(), ModuleDelivery, xtraPath, blobs,
                                 true);
    benchmark::RegisterBenchmark((base + "/baseline").c_str(), BaselineDelivery, blobs);
    const std::string what = "delivery: events of " + std::to_string(blobs) + " blobs";
    figures->push_back({what, "events/s", base + "/module", base + "/baseline",
                        Metric{Metric::kCounter, "items_per_second", 1}});
    figures->push_back({what + ", host service queries", "per event", base + "/module",
                        base + "/baseline", Metric{Metric::kCounter, "queries", 1}});
    figures->push_back({what + ", stand-in vs minimal host", "ns/event", base + "/module",
                        base + "/minimal", Metric{}});
  }
}

}  // namespace bench
}  // namespace zamu
