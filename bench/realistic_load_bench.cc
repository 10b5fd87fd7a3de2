// Cost at a realistic load: four synthetic trackers at 60 frames per second with 50 blobs each,
// the host thread pumping idle notifications at 1000 per second. The module is zamu.xtra in the
// stand-in; the baseline is the plain pipeline. CPU shares are of one core over the window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/idle_pump.h"
#include "bench/loopback.h"
#include "bench/loopback_benchmarks.h"
#include "bench/plain_pipeline.h"
#include "bench/result_table.h"
#include "bench/thread_cpu.h"
#include "bench/xtra_session.h"
#include "stage/host.h"
#include "tools/synthetic_tracker/synthetic_tracker.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kTrackers = 4;
constexpr int kBlobs = 50;
constexpr double kFps = 60;
constexpr double kWarmUpSeconds = 0.5;

struct Shares {
  bool ok = false;
  std::string error;
  double network = 0;   // network thread, share of one core
  double delivery = 0;  // host thread, share of one core
  double eventsPerSecond = 0;
};

Shares Failed(const std::string& why) {
  Shares s;
  s.error = why;
  return s;
}

// The host thread's share when each tick does nothing: the cost of the wake-ups themselves.
double PumpAloneShare(double seconds) {
  const pid_t host = CurrentThreadId();
  const double t0 = NowSeconds(), c0 = ThreadCpuSeconds(host);
  PumpFor(seconds, [] {});
  return (ThreadCpuSeconds(host) - c0) / (NowSeconds() - t0);
}

// Four running trackers, each streaming its own blobs to every client.
bool StartTrackers(std::vector<std::unique_ptr<SyntheticTracker>>* trackers, std::string* error) {
  for (int i = 0; i < kTrackers; ++i) {
    SyntheticTrackerOptions options;
    options.blobs = kBlobs;
    options.fps = kFps;
    options.seed = static_cast<uint64_t>(i + 1);
    trackers->push_back(std::make_unique<SyntheticTracker>(options));
    if (!trackers->back()->Start(error)) return false;
  }
  return true;
}

// Pumps through the warm-up, then measures over `seconds` of pumping: the network thread's CPU,
// and the host thread's CPU inside the ticks (the wake-ups between them are the pump's own).
Shares Measure(pid_t network, double seconds, const std::function<void()>& tick,
               const uint64_t* events) {
  const pid_t host = CurrentThreadId();
  double inTicks = 0;
  auto timedTick = [&] {
    const double before = ThreadCpuSeconds(host);
    tick();
    inTicks += ThreadCpuSeconds(host) - before;
  };
  PumpFor(kWarmUpSeconds, tick);
  const double t0 = NowSeconds(), n0 = ThreadCpuSeconds(network);
  const uint64_t e0 = *events;
  PumpFor(seconds, timedTick);
  const double t1 = NowSeconds(), n1 = ThreadCpuSeconds(network);
  Shares s;
  s.ok = true;
  s.network = (n1 - n0) / (t1 - t0);
  s.delivery = inTicks / (t1 - t0);
  s.eventsPerSecond = static_cast<double>(*events - e0) / (t1 - t0);
  return s;
}

Shares ModuleLoad(const std::string& xtraPath, double seconds) {
  std::vector<std::unique_ptr<SyntheticTracker>> trackers;
  std::string error;
  if (!StartTrackers(&trackers, &error)) return Failed(error);
  stage::Host host;
  uint64_t events = 0;
  auto session = XtraSession::Create(
      host, xtraPath,
      [&events](const std::vector<HostValue>&) {
        ++events;
        return kEmptyValue;
      },
      &error);
  if (session == nullptr) return Failed(error);
  for (auto& tracker : trackers) {
    if (session->Open(tracker->address()) != 0) return Failed("Open failed");
  }
  // The trackers start one sending thread per client; let them appear before looking for
  // the one new thread that reactor_run starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::set<pid_t> before = ProcessThreadIds();
  if (session->ReactorRun() == -1) return Failed("reactor_run failed");
  const pid_t network = SingleNewThread(before);
  if (network == 0) return Failed("network thread not found");
  return Measure(
      network, seconds, [&] { host.PumpIdle(1); }, &events);
}

Shares BaselineLoad(double seconds) {
  std::vector<std::unique_ptr<SyntheticTracker>> trackers;
  std::string error;
  if (!StartTrackers(&trackers, &error)) return Failed(error);
  stage::Host host;
  uint64_t events = 0;
  PlainPipeline pipeline(host, [&events](const std::vector<HostValue>&) {
    ++events;
    return kEmptyValue;
  });
  for (auto& tracker : trackers) {
    Socket connection = ConnectLoopback(tracker->port());
    if (!connection.valid()) return Failed("connect failed");
    pipeline.Add(std::move(connection));
  }
  if (!pipeline.Start()) return Failed("receiver did not start");
  while (pipeline.receiver_thread() == 0) std::this_thread::yield();
  return Measure(
      pipeline.receiver_thread(), seconds, [&] { pipeline.DeliverOne(); }, &events);
}

}  // namespace

void RunRealisticLoad(const std::string& xtraPath, double seconds, int rounds) {
  const std::string what = "load 4 x 60 fps x 50 blobs, pump 1000/s";
  const double pump = PumpAloneShare(std::min(seconds, 2.0));
  std::printf(
      "# the idle pump's own wake-ups at 1000/s take %.2f%% of a core on the host thread, "
      "outside the delivery figures\n",
      100 * pump);
  RoundsFigure network{what + ": network thread", {}, {}, "% of a core"};
  RoundsFigure delivery{what + ": delivery (host thread)", {}, {}, "% of a core"};
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "load: round %d of %d\n", round + 1, rounds);
    const Shares module = ModuleLoad(xtraPath, seconds);
    const Shares baseline = BaselineLoad(seconds);
    if (!module.ok || !baseline.ok) {
      const std::string why = !module.ok ? module.error : baseline.error;
      PrintMissing(network.name, network.unit, why);
      PrintMissing(delivery.name, delivery.unit, why);
      return;
    }
    std::fprintf(stderr, "load: %.0f events/s delivered by the module, %.0f by the baseline\n",
                 module.eventsPerSecond, baseline.eventsPerSecond);
    network.module.push_back(100 * module.network);
    network.baseline.push_back(100 * baseline.network);
    delivery.module.push_back(100 * module.delivery);
    delivery.baseline.push_back(100 * baseline.delivery);
  }
  PrintRounds(network);
  PrintRounds(delivery);
}

}  // namespace bench
}  // namespace zamu
