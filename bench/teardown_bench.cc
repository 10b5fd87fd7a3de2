// Teardown: an object with 100 connections to a synthetic tracker (60 frames per second with 50
// blobs each), streaming for a second with the idle pump at 1000 per second, is disposed by
// releasing its last reference; the time that release takes on the host thread. The baseline
// stops the plain pipeline with as many connections. The median of several runs.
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
#include "bench/xtra_session.h"
#include "stage/host.h"
#include "tools/synthetic_tracker/synthetic_tracker.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kConnections = 100;
constexpr double kStreamingSeconds = 1;

stage::ScriptHandler Ignore() {
  return [](const std::vector<HostValue>&) { return kEmptyValue; };
}

bool StartTracker(SyntheticTracker* tracker, std::string* error) { return tracker->Start(error); }

SyntheticTrackerOptions StreamingOptions() {
  SyntheticTrackerOptions options;
  options.blobs = 50;
  options.fps = 60;
  return options;
}

// Seconds the release took; negative with *error set when the run could not be made.
double ModuleTeardown(const std::string& xtraPath, std::string* error) {
  SyntheticTracker tracker(StreamingOptions());
  if (!StartTracker(&tracker, error)) return -1;
  stage::Host host;
  auto session = XtraSession::Create(host, xtraPath, Ignore(), error);
  if (session == nullptr) return -1;
  for (int i = 0; i < kConnections; ++i) {
    if (session->Open(tracker.address()) != 0) {
      *error = "Open failed";
      return -1;
    }
  }
  if (session->ReactorRun() == -1) {
    *error = "reactor_run failed";
    return -1;
  }
  PumpFor(kStreamingSeconds, [&] { host.PumpIdle(1); });
  if (session->ConnectionCount() != kConnections) {
    *error = "connections closed while streaming";
    return -1;
  }
  const double start = NowSeconds();
  session->Dispose();
  return NowSeconds() - start;
}

double BaselineTeardown(std::string* error) {
  SyntheticTracker tracker(StreamingOptions());
  if (!StartTracker(&tracker, error)) return -1;
  stage::Host host;
  PlainPipeline pipeline(host, Ignore());
  for (int i = 0; i < kConnections; ++i) {
    Socket connection = ConnectLoopback(tracker.port());
    if (!connection.valid()) {
      *error = "connect failed";
      return -1;
    }
    pipeline.Add(std::move(connection));
  }
  if (!pipeline.Start()) {
    *error = "receiver did not start";
    return -1;
  }
  PumpFor(kStreamingSeconds, [&] { pipeline.DeliverOne(); });
  const double start = NowSeconds();
  pipeline.Stop();
  return NowSeconds() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

void RunTeardown(const std::string& xtraPath, int repetitions) {
  const std::string what = "teardown: dispose with 100 connections streaming";
  std::vector<double> module, baseline;
  std::string error;
  for (int i = 0; i < repetitions && error.empty(); ++i) {
    const double m = ModuleTeardown(xtraPath, &error);
    const double b = error.empty() ? BaselineTeardown(&error) : -1;
    if (!error.empty()) break;
    module.push_back(m);
    baseline.push_back(b);
  }
  if (!error.empty()) {
    PrintMissing(what, "ms", error);
    return;
  }
  PrintFigure({what, 1e3 * Median(module), 1e3 * Median(baseline), "ms"});
}

}  // namespace bench
}  // namespace zamu
