// A tracker that floods: 255-blob frames as fast as loopback takes them, into zamu.xtra in the
// stand-in, while the host idles at 1000/s and so takes one frame a millisecond. The queue's
// byte cap bounds what the flood can take: the process grows by about the cap, then the frame
// that would pass it closes the connection. The figures are the process's peak growth against
// the cap, and the frames delivered whole (in order, every blob) against the frames the cap
// holds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/idle_pump.h"
#include "bench/loopback_benchmarks.h"
#include "bench/result_table.h"
#include "bench/xtra_session.h"
#include "stage/host.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/event_queue.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kBlobs = 255;
constexpr int kFramesPerBurst = 64;
constexpr double kMaxSeconds = 60;
constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); empty when it cannot be read.
std::optional<double> StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return 1024.0 * std::stod(line.substr(field.size() + 1));  // given in kB
    }
  }
  return std::nullopt;
}

// Sets the peak to the current size, so that VmHWM then tells this run's peak alone.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

// Frame number `seq`: every blob carries it as its id, and its own index as y.
std::string FloodFrame(int seq) {
  std::vector<BlobSample> samples(kBlobs);
  for (int i = 0; i < kBlobs; ++i) samples[i] = {seq, 0.5f, static_cast<float>(i), 0, 0, 0};
  return EncodeFrame(samples);
}

// What the handler saw: frames in order and whole, then the close.
struct Delivered {
  long frames = 0;
  long broken = 0;  // out of order, or not every blob as sent
  bool closed = false;
};

void Check(stage::Host& host, HostValue list, Delivered* seen) {
  const int cmd = host.IntegerOf(host.Property(list, "CMD").value_or(kEmptyValue)).value_or(-1);
  if (cmd == kCmdClosed) seen->closed = true;
  if (cmd != kCmdFrame) return;
  const std::vector<HostValue> blobs =
      host.Elements(host.Property(list, "VEV").value_or(kEmptyValue));
  auto field = [&](size_t blob, const char* key) {
    return host.Property(blobs[blob], key).value_or(kEmptyValue);
  };
  const bool whole = blobs.size() == kBlobs && host.IntegerOf(field(0, "id")) == seen->frames &&
                     host.IntegerOf(field(kBlobs - 1, "id")) == seen->frames &&
                     host.FloatOf(field(kBlobs - 1, "y")) == kBlobs - 1.0;
  if (!whole) ++seen->broken;
  ++seen->frames;
}

}  // namespace

void RunFlood(const std::string& xtraPath) {
  const std::string what = "flood of 255-blob frames, pump 1000/s";
  ScriptedTrackerServer server;
  stage::Host host;
  Delivered seen;
  std::string error;
  auto session = XtraSession::Create(
      host, xtraPath,
      [&](const std::vector<HostValue>& args) {
        if (args.size() == 2) Check(host, args[1], &seen);
        return kEmptyValue;
      },
      &error);
  if (!server.ok() || session == nullptr || session->Open(server.address()) != 0 ||
      !server.WaitForConnections(1, std::chrono::seconds(10)) || session->ReactorRun() == -1) {
    PrintMissing(what + ": peak growth", "MiB", error.empty() ? "no flooding tracker" : error);
    return;
  }

  const bool peakReset = ResetPeak();
  const double before = StatusBytes("VmRSS").value_or(0);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    for (int seq = 0; !stop.load();) {
      std::string burst;
      for (int f = 0; f < kFramesPerBurst; ++f) burst += FloodFrame(seq++);
      if (!server.Send(0, burst)) return;  // the module closed the connection
    }
  });

  // The host at 1000 idles a second until the module closes the connection; the peak is
  // sampled as it goes. Then the queue is taken as fast as the host can, up to the close.
  double peak = before;
  const double start = NowSeconds();
  while (session->ConnectionCount() != 0 && NowSeconds() - start < kMaxSeconds) {
    PumpFor(0.01, [&] { host.PumpIdle(1); });
    peak = std::max(peak, StatusBytes("VmRSS").value_or(0));
  }
  const double closedAfter = NowSeconds() - start;
  const long deliveredBeforeClose = seen.frames;
  stop = true;
  flood.join();
  while (!seen.closed && NowSeconds() - start < 2 * kMaxSeconds) host.PumpIdle(1);
  if (peakReset) peak = std::max(peak, StatusBytes("VmHWM").value_or(0));
  session.reset();

  const size_t cap = EventQueue::kDefaultByteCap;
  const double capFrames = static_cast<double>(cap) / EventQueue::CountedBytes(kCmdFrame, kBlobs);
  std::printf(
      "# flood: closed by the module after %.1f s, the process %.1f MiB larger at its peak; %ld "
      "frames delivered in order and whole, %ld broken\n",
      closedAfter, (peak - before) / kMiB, seen.frames, seen.broken);
  if (!seen.closed || seen.broken != 0) {
    PrintMissing(what + ": peak growth of the process against the byte cap", "MiB",
                 seen.closed ? "frames arrived broken" : "no close within the time limit");
    return;
  }
  PrintFigure({what + ": peak growth of the process against the byte cap", (peak - before) / kMiB,
               cap / kMiB, "MiB"});
  PrintFigure({what + ": frames queued at the close against what the cap holds",
               static_cast<double>(seen.frames - deliveredBeforeClose), capFrames, "frames"});
}

}  // namespace bench
}  // namespace zamu
