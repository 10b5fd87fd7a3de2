// Receive throughput: a sender thread writes whole frames to one loopback connection as fast as
// it can; the receiver is the connector's network thread (events queued, and freed by another
// thread so the queue stays short), a minimal receiver that does what the format requires, or
// a bare bulk read. Counted over a window after warm-up, in interleaved rounds.
#include <sys/socket.h>
#include <unistd.h>

#include <ace/INET_Addr.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_frames.h"
#include "bench/idle_pump.h"
#include "bench/loopback.h"
#include "bench/loopback_benchmarks.h"
#include "bench/plain_receiver.h"
#include "bench/result_table.h"
#include "bench/thread_cpu.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {
namespace {

constexpr double kWarmUpSeconds = 0.2;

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

// The module: the connector's network thread turns the stream into queued events.
Receive ModuleReceive(const std::string& stream, size_t frameBytes, double seconds) {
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

// What the format requires and nothing more: a heap record per frame with its samples copied,
// pushed under a lock; another thread takes the records every millisecond and frees them.
class RecordQueue {
 public:
  RecordQueue() {
    thread_ = std::thread([this] {
      std::vector<TrackerEvent*> taken;
      while (!stop_.load(std::memory_order_relaxed)) {
        {
          std::lock_guard<std::mutex> hold(lock_);
          taken.swap(records_);
        }
        for (TrackerEvent* record : taken) std::free(record);
        taken.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~RecordQueue() {
    stop_ = true;
    thread_.join();
    for (TrackerEvent* record : records_) std::free(record);
  }

  // frame: count byte, three more, the samples; bytes excludes the marker.
  void Push(const uint8_t* frame, size_t bytes) {
    TrackerEvent* record = PlainFrameRecord(frame, bytes);
    if (record == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    records_.push_back(record);
  }

 private:
  std::mutex lock_;
  std::vector<TrackerEvent*> records_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Receive MinimalReceive(const std::string& stream, size_t frameBytes, double seconds) {
  Socket client, served;
  const char* why = nullptr;
  if (!ConnectedLoopback(&client, &served, &why)) return Failed(why);
  RecordQueue queue;
  PlainReceiver receiver(
      [&queue](size_t, const uint8_t* frame, size_t bytes) { queue.Push(frame, bytes); });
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

// The machine's limit: blocking 64 KiB reads into one buffer, nothing else.
class BulkReader {
 public:
  explicit BulkReader(Socket socket) : socket_(std::move(socket)) {
    thread_ = std::thread([this] {
      threadId_ = CurrentThreadId();
      std::vector<char> buffer(64 * 1024);
      for (;;) {
        const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        bytes_.store(bytes_.load(std::memory_order_relaxed) + static_cast<uint64_t>(got),
                     std::memory_order_relaxed);
      }
    });
  }
  // The sender must have stopped: the shutdown then ends the last read.
  ~BulkReader() {
    ::shutdown(socket_.get(), SHUT_RDWR);
    thread_.join();
  }
  pid_t thread_id() const { return threadId_.load(); }
  uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

 private:
  Socket socket_;
  std::atomic<pid_t> threadId_{0};
  std::atomic<uint64_t> bytes_{0};
  std::thread thread_;
};

Receive BulkReceive(const std::string& stream, size_t frameBytes, double seconds) {
  Socket client, served;
  const char* why = nullptr;
  if (!ConnectedLoopback(&client, &served, &why)) return Failed(why);
  BulkReader reader(std::move(client));
  FloodingSender sender(std::move(served), stream);
  while (reader.thread_id() == 0) std::this_thread::yield();

  auto sample = [&] {
    return Sample{NowSeconds(),
                  static_cast<double>(reader.bytes()) / static_cast<double>(frameBytes),
                  ThreadCpuSeconds(reader.thread_id())};
  };
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
  const Sample start = sample();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const Sample end = sample();
  return Window(start, end, frameBytes);
}

double MegabytesPerSecond(const Receive& r) { return r.bytes / r.seconds / 1e6; }
double CpuNanosecondsPerByte(const Receive& r) { return 1e9 * r.cpuSeconds / r.bytes; }

// The rounds of one stream: module, minimal receiver and bulk read, one after the other.
struct StreamRounds {
  std::string name;
  std::string stream;
  size_t frameBytes = 0;
  bool againstBulk = true;
  std::vector<Receive> module, minimal, bulk;
};

std::vector<double> Each(const std::vector<Receive>& rounds, double (*of)(const Receive&)) {
  std::vector<double> values;
  for (const Receive& r : rounds) values.push_back(of(r));
  return values;
}

std::string FirstError(const StreamRounds& s) {
  for (const auto* rounds : {&s.module, &s.minimal, &s.bulk}) {
    for (const Receive& r : *rounds) {
      if (!r.ok) return r.error;
    }
  }
  return {};
}

}  // namespace

void RunThroughput(double seconds, int rounds) {
  std::vector<StreamRounds> streams;
  for (int blobs : kBlobCounts) {
    StreamRounds s;
    s.name = "receive: frames of " + std::to_string(blobs) + " blobs, 1 connection";
    s.stream = FrameRun(blobs, 1 << 20);
    s.frameBytes = BenchFrame(blobs).size();
    streams.push_back(std::move(s));
  }
  {
    StreamRounds s;
    s.name = "receive: frames of 255 blobs, every sample byte 0x56";
    const std::string frame = NearMarkerFrame(255);
    s.frameBytes = frame.size();
    while (s.stream.size() < (1 << 20)) s.stream += frame;
    s.againstBulk = false;
    streams.push_back(std::move(s));
  }
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "receive: round %d of %d\n", round + 1, rounds);
    for (StreamRounds& s : streams) {
      s.module.push_back(ModuleReceive(s.stream, s.frameBytes, seconds));
      s.minimal.push_back(MinimalReceive(s.stream, s.frameBytes, seconds));
      if (s.againstBulk) s.bulk.push_back(BulkReceive(s.stream, s.frameBytes, seconds));
    }
  }
  for (const StreamRounds& s : streams) {
    const std::string error = FirstError(s);
    if (!error.empty()) {
      PrintMissing(s.name, "MB/s", error);
      continue;
    }
    const std::vector<double> moduleRate = Each(s.module, MegabytesPerSecond);
    const std::vector<double> moduleCpu = Each(s.module, CpuNanosecondsPerByte);
    PrintRounds({s.name + ", vs minimal receiver", moduleRate, Each(s.minimal, MegabytesPerSecond),
                 "MB/s"});
    if (s.againstBulk) {
      PrintRounds(
          {s.name + ", vs bulk read", moduleRate, Each(s.bulk, MegabytesPerSecond), "MB/s"});
    }
    PrintRounds({s.name + ", network-thread CPU vs minimal receiver", moduleCpu,
                 Each(s.minimal, CpuNanosecondsPerByte), "CPU ns/byte"});
  }
}

}  // namespace bench
}  // namespace zamu
