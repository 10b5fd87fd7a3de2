// Receive throughput: a sender thread writes whole frames to one loopback connection as fast as
// it can; the receiver is the connector's network thread (events queued, and freed by another
// thread so the queue stays short) or the plain receiver. Counted over a window after warm-up.
#include <sys/socket.h>

#include <ace/INET_Addr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/bench_frames.h"
#include "bench/idle_pump.h"
#include "bench/loopback.h"
#include "bench/loopback_benchmarks.h"
#include "bench/plain_receiver.h"
#include "bench/result_table.h"
#include "bench/thread_cpu.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"

namespace zamu {
namespace bench {
namespace {

constexpr double kWarmUpSeconds = 0.3;

// Writes `stream` over and over until stopped or the connection breaks.
class FloodingSender {
 public:
  FloodingSender(Socket socket, std::string stream)
      : socket_(std::move(socket)), stream_(std::move(stream)) {
    thread_ = std::thread([this] {
      while (!stop_.load(std::memory_order_relaxed) &&
             SendAll(socket_.get(), stream_.data(), stream_.size())) {
      }
    });
  }
  // The receiver must still be reading, or the last send would not return.
  ~FloodingSender() {
    stop_ = true;
    thread_.join();
  }

 private:
  Socket socket_;
  const std::string stream_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Plays the host thread's part while the window runs: takes every queued event and frees it.
class EventSweeper {
 public:
  explicit EventSweeper(CCRConnector* connector) : connector_(connector) {
    thread_ = std::thread([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
        while (TrackerEvent* event = connector_->PopEvent()) FreeEvent(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~EventSweeper() {
    stop_ = true;
    thread_.join();
  }

 private:
  CCRConnector* const connector_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Sample {
  double at = 0;
  double frames = 0;
  double cpu = 0;
};

struct Receive {
  bool ok = false;
  std::string error;
  double seconds = 0, bytes = 0, frames = 0, cpuSeconds = 0;
};

Receive Window(const Sample& a, const Sample& b, size_t frameBytes) {
  Receive r;
  r.ok = true;
  r.seconds = b.at - a.at;
  r.frames = b.frames - a.frames;
  r.bytes = r.frames * static_cast<double>(frameBytes);
  r.cpuSeconds = b.cpu - a.cpu;
  return r;
}

Receive Failed(const std::string& why) {
  Receive r;
  r.error = why;
  return r;
}

Receive ModuleReceive(int blobs, double seconds) {
  const std::string stream = FrameRun(blobs, 1 << 20);
  const size_t frameBytes = BenchFrame(blobs).size();
  uint16_t port = 0;
  Socket listener = ListenLoopback(&port);
  if (!listener.valid()) return Failed("no listener");
  CCRConnector connector;
  if (connector.OpenConnection(ACE_INET_Addr(port, "127.0.0.1")) != 0) {
    return Failed("OpenConnection failed");
  }
  Socket served = AcceptClient(listener);
  if (!served.valid()) return Failed("accept failed");
  FloodingSender sender(std::move(served), stream);
  EventSweeper sweeper(&connector);
  const std::set<pid_t> before = ProcessThreadIds();
  if (connector.StartNetworkThread() == -1) return Failed("StartNetworkThread failed");
  const pid_t network = SingleNewThread(before);
  if (network == 0) return Failed("network thread not found");

  auto sample = [&] {
    return Sample{NowSeconds(), static_cast<double>(EventRecordsMade(kCmdFrame)),
                  ThreadCpuSeconds(network)};
  };
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  const Sample start = sample();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Sample end = sample();
  // Leaving, the sweeper stops, then the sender while the network thread still reads, then the
  // connector closes the connection.
  return Window(start, end, frameBytes);
}

Receive BaselineReceive(int blobs, double seconds) {
  const std::string stream = FrameRun(blobs, 1 << 20);
  const size_t frameBytes = BenchFrame(blobs).size();
  uint16_t port = 0;
  Socket listener = ListenLoopback(&port);
  if (!listener.valid()) return Failed("no listener");
  Socket client = ConnectLoopback(port);
  Socket served = AcceptClient(listener);
  if (!client.valid() || !served.valid()) return Failed("no connection");
  PlainReceiver receiver;
  receiver.Add(std::move(client));
  if (!receiver.Start()) return Failed("receiver did not start");
  FloodingSender sender(std::move(served), stream);
  while (receiver.thread_id() == 0) std::this_thread::yield();

  auto sample = [&] {
    return Sample{NowSeconds(), static_cast<double>(receiver.frames()),
                  ThreadCpuSeconds(receiver.thread_id())};
  };
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  const Sample start = sample();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Sample end = sample();
  return Window(start, end, frameBytes);
}

}  // namespace

void RunThroughput(double seconds) {
  for (int blobs : kBlobCounts) {
    const std::string what = "receive: frames of " + std::to_string(blobs) + " blobs, 1 connection";
    const Receive module = ModuleReceive(blobs, seconds);
    const Receive baseline = BaselineReceive(blobs, seconds);
    if (!module.ok || !baseline.ok) {
      const std::string why = !module.ok ? module.error : baseline.error;
      PrintMissing(what, "MB/s", why);
      PrintMissing(what, "frames/s", why);
      PrintMissing(what + ", network-thread CPU", "CPU ms/MB", why);
      continue;
    }
    PrintFigure({what, module.bytes / module.seconds / 1e6, baseline.bytes / baseline.seconds / 1e6,
                 "MB/s"});
    PrintFigure(
        {what, module.frames / module.seconds, baseline.frames / baseline.seconds, "frames/s"});
    PrintFigure({what + ", network-thread CPU", 1e3 * module.cpuSeconds / (module.bytes / 1e6),
                 1e3 * baseline.cpuSeconds / (baseline.bytes / 1e6), "CPU ms/MB"});
  }
}

}  // namespace bench
}  // namespace zamu
