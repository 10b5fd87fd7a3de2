// Latency from the last byte of a frame leaving the test tracker to the script's handler being
// called with it, with the host thread pumping idle notifications at 1000 per second. The test
// tracker sends 20-blob frames at 250 per second on average; the first blob's id carries the
// frame's number, and the send time of each number is noted just before its single write.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/idle_pump.h"
#include "bench/loopback.h"
#include "bench/loopback_benchmarks.h"
#include "bench/plain_pipeline.h"
#include "bench/result_table.h"
#include "bench/xtra_session.h"
#include "stage/host.h"

namespace zamu {
namespace bench {
namespace {

constexpr int kBlobs = 20;
constexpr double kFramesPerSecond = 250;
constexpr double kDrainSeconds = 0.2;

// Sends numbered frames 1, 2, 3 ... on its own thread, on average kFramesPerSecond. The gaps vary
// (reproducibly) between half and one and a half times the mean, so that frames meet the idle
// pump at every phase instead of locking onto one.
class PacedSender {
 public:
  PacedSender(Socket socket, int frames) : socket_(std::move(socket)), sentAt_(frames + 1) {
    for (auto& at : sentAt_) at = -1;
    thread_ = std::thread([this, frames] {
      std::minstd_rand random(7);
      std::uniform_real_distribution<double> gap(0.5 / kFramesPerSecond, 1.5 / kFramesPerSecond);
      auto next = std::chrono::steady_clock::now();
      for (int n = 1; n <= frames && !stop_; ++n) {
        std::this_thread::sleep_until(next);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(gap(random)));
        const std::string frame = BenchFrame(kBlobs, n);
        sentAt_[n] = NowSeconds();
        if (!SendAll(socket_.get(), frame.data(), frame.size())) break;
      }
    });
  }
  ~PacedSender() {
    stop_ = true;
    thread_.join();
  }

  // When frame n was sent; -1 when unknown.
  double SentAt(int64_t n) const {
    return n > 0 && n < static_cast<int64_t>(sentAt_.size()) ? sentAt_[n].load() : -1;
  }

 private:
  Socket socket_;
  std::vector<std::atomic<double>> sentAt_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Latencies {
  bool ok = false;
  std::string error;
  std::vector<double> seconds;
};

Latencies Failed(const std::string& why) {
  Latencies l;
  l.error = why;
  return l;
}

// The handler's part: the call's time first, then the frame's number from #VEV[1].id.
stage::ScriptHandler Recorder(stage::Host& host, const std::unique_ptr<PacedSender>& sender,
                              Latencies* out) {
  return [&host, &sender, out](const std::vector<HostValue>& args) {
    const double calledAt = NowSeconds();
    if (args.size() != 2 || sender == nullptr) return kEmptyValue;
    const std::optional<HostValue> blobs = host.Property(args[1], "VEV");
    if (!blobs) return kEmptyValue;  // not a frame
    const std::vector<HostValue> list = host.Elements(*blobs);
    if (list.empty()) return kEmptyValue;
    const std::optional<HostValue> id = host.Property(list[0], "id");
    const double sentAt = id ? sender->SentAt(host.IntegerOf(*id).value_or(0)) : -1;
    if (sentAt >= 0) out->seconds.push_back(calledAt - sentAt);
    return kEmptyValue;
  };
}

int FrameCount(double seconds) { return static_cast<int>(seconds * kFramesPerSecond); }

Latencies ModuleLatency(const std::string& xtraPath, double seconds) {
  uint16_t port = 0;
  Socket listener = ListenLoopback(&port);
  if (!listener.valid()) return Failed("no listener");
  stage::Host host;
  Latencies result;
  std::unique_ptr<PacedSender> sender;
  std::string error;
  auto session = XtraSession::Create(host, xtraPath, Recorder(host, sender, &result), &error);
  if (session == nullptr) return Failed(error);
  if (session->Open(LoopbackAddress(port)) != 0) return Failed("Open failed");
  Socket served = AcceptClient(listener);
  if (!served.valid()) return Failed("accept failed");
  if (session->ReactorRun() == -1) return Failed("reactor_run failed");
  sender = std::make_unique<PacedSender>(std::move(served), FrameCount(seconds));
  PumpFor(seconds + kDrainSeconds, [&] { host.PumpIdle(1); });
  session->Dispose();
  sender.reset();
  result.ok = true;
  return result;
}

Latencies BaselineLatency(double seconds) {
  Socket client, served;
  const char* why = nullptr;
  if (!ConnectedLoopback(&client, &served, &why)) return Failed(why);
  stage::Host host;
  Latencies result;
  std::unique_ptr<PacedSender> sender;
  PlainPipeline pipeline(host, Recorder(host, sender, &result));
  pipeline.Add(std::move(client));
  if (!pipeline.Start()) return Failed("receiver did not start");
  sender = std::make_unique<PacedSender>(std::move(served), FrameCount(seconds));
  PumpFor(seconds + kDrainSeconds, [&] { pipeline.DeliverOne(); });
  pipeline.Stop();
  sender.reset();
  result.ok = true;
  return result;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

void RunLatency(const std::string& xtraPath, double seconds) {
  const std::string what = "latency, 20-blob frames at 250/s, pump 1000/s";
  const Latencies module = ModuleLatency(xtraPath, seconds);
  const Latencies baseline = BaselineLatency(seconds);
  const int expected = FrameCount(seconds);
  std::string why = !module.ok ? module.error : !baseline.ok ? baseline.error : "";
  if (why.empty() && (module.seconds.size() < static_cast<size_t>(expected) * 9 / 10 ||
                      baseline.seconds.size() < static_cast<size_t>(expected) * 9 / 10)) {
    why = "too few frames arrived";
  }
  if (!why.empty()) {
    PrintMissing(what + ": p50", "us", why);
    PrintMissing(what + ": p99", "us", why);
    return;
  }
  std::fprintf(stderr, "latency: %zu frames timed through the module, %zu through the baseline\n",
               module.seconds.size(), baseline.seconds.size());
  for (double p : {0.50, 0.99}) {
    PrintFigure({what + ": p" + std::to_string(static_cast<int>(p * 100)),
                 1e6 * Percentile(module.seconds, p), 1e6 * Percentile(baseline.seconds, p), "us"});
  }
}

}  // namespace bench
}  // namespace zamu
