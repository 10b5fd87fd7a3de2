// zamu_bench_tuio: what `zamu-tracker tuio` adds between a TUIO tracker and a client, beside a
// plain UDP-to-TCP copy (each datagram's bytes written to the client as they came):
//   - latency from sending a bundle to the client having the whole frame (the copy: the whole
//     datagram), one bundle at a time, p50 and p99;
//   - the relay thread's CPU per bundle received at 1000 bundles a second and flooding, in
//     interleaved rounds, and the share of a flood's bundles that were answered.
// Bundles of 20 and 255 cursors (bench/tuio_bundles.h). Prints the table rows on stdout.
//
//   zamu_bench_tuio [--quick]     --quick: short runs, for a smoke run
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "bench/result_table.h"
#include "bench/thread_cpu.h"
#include "bench/tuio_bundles.h"
#include "tools/tuio_bridge/tuio_bridge.h"

namespace zamu {
namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDistinctBundles = 1000;

// A running relay: datagrams in on udpPort, a TCP stream out on tcpPort.
class Relay {
 public:
  virtual ~Relay() {
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  uint16_t udpPort = 0, tcpPort = 0;
  std::atomic<pid_t> thread{0};  // the relay's thread, for its CPU time

 protected:
  bool MakeStopPipe() { return ::pipe(stop_) == 0; }
  int stopFd() const { return stop_[0]; }
  void Launch(std::function<void()> body) {
    thread_ = std::thread([this, body] {
      thread = CurrentThreadId();
      body();
    });
  }
  // Ends the thread; each relay calls it first thing in its destructor, while all it has is
  // still there.
  void StopThread() {
    if (!thread_.joinable()) return;
    char byte = 0;
    (void)!::write(stop_[1], &byte, 1);
    thread_.join();
  }

 private:
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// The bridge itself, on a thread of its own, as the subcommand runs it.
class BridgeRelay : public Relay {
 public:
  bool Start() {
    TuioBridgeOptions options;
    ListenAddress udp;
    udp.port = 0;
    options.listens.push_back(udp);
    options.port = 0;
    options.timeout = 1000;
    bridge_ = std::make_unique<TuioBridge>(options, mapping_, log_);
    std::string error;
    if (!MakeStopPipe() || !bridge_->Start(&error)) return false;
    // "udp 127.0.0.1:U -> 127.0.0.1:T"
    std::string line = mapping_.str();
    udpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.find(':') + 1));
    tcpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
    Launch([this] { bridge_->Run(stopFd()); });
    return true;
  }
  ~BridgeRelay() override { StopThread(); }

 private:
  std::ostringstream mapping_, log_;
  std::unique_ptr<TuioBridge> bridge_;
};

// The baseline: one thread that writes every datagram's bytes to its one client.
class CopyRelay : public Relay {
 public:
  bool Start() {
    udp_ = Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int size = 4 << 20;  // as the bridge asks for
    ::setsockopt(udp_.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(udp_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(udp_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        !MakeStopPipe()) {
      return false;
    }
    udpPort = ntohs(addr.sin_port);
    listener_ = ListenLoopback(&tcpPort);
    if (!listener_.valid()) return false;
    Launch([this] { Run(); });
    return true;
  }
  ~CopyRelay() override { StopThread(); }

 private:
  void Run() {
    Socket client = AcceptClient(listener_);
    int on = 1;
    ::setsockopt(client.get(), IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof on);
    std::vector<char> buffer(65536);
    for (;;) {
      pollfd fds[2] = {{stopFd(), POLLIN, 0}, {udp_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[0].revents != 0) return;
      ssize_t n = ::recv(udp_.get(), buffer.data(), buffer.size(), 0);
      if (n > 0 && !SendAll(client.get(), buffer.data(), static_cast<size_t>(n))) return;
    }
  }

  Socket udp_, listener_;
};

// The benchmark's side of a relay: a UDP sender and the TCP client.
struct Ends {
  Socket sender, client;
  // The next bundle to send: the bundles go out in order, so that their fseq keeps rising.
  size_t next = 0;
  bool Open(const Relay& relay) {
    client = ConnectLoopback(relay.tcpPort);
    sender = Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(relay.udpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return client.valid() &&
           ::connect(sender.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

// One bundle at a time: send, then wait for the whole answer. Microseconds, or empty on a loss.
std::vector<double> MeasureLatency(Ends* ends, const std::vector<std::string>& bundles,
                                   size_t answer, int count) {
  std::vector<double> us;
  std::vector<char> buffer(answer);
  for (int i = 0; i < count; ++i) {
    const std::string& b = bundles[ends->next++ % bundles.size()];
    auto start = Clock::now();
    if (::send(ends->sender.get(), b.data(), b.size(), 0) < 0 ||
        !ReadExactly(ends->client.get(), buffer.data(), answer, 1000)) {
      return {};
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return us;
}

// What a relay did with a run of bundles.
struct Load {
  int64_t sent = 0, received = 0;  // bundles, and whole answers at the client
  double cpuSeconds = 0;           // of the relay's thread, over the run
};

// Sends bundles for `seconds`, at `perSecond` (0: as fast as the sender can), while a reader
// counts the answers; then waits until the answers stop coming.
Load MeasureLoad(Ends* ends, const std::vector<std::string>& bundles, size_t answer, double seconds,
                 double perSecond, pid_t relayThread) {
  const double cpuBefore = ThreadCpuSeconds(relayThread);
  std::atomic<int64_t> received{0};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    std::vector<char> chunk(1 << 20);
    size_t pending = 0;
    while (!done) {
      pollfd p = {ends->client.get(), POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      ssize_t n = ::recv(ends->client.get(), chunk.data(), chunk.size(), 0);
      if (n <= 0) break;
      pending += static_cast<size_t>(n);
      received += static_cast<int64_t>(pending / answer);
      pending %= answer;
    }
  });
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto gap = perSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(1 / perSecond))
                                 : Clock::duration::zero();
  Load load;
  for (auto next = start; next < end; next += gap) {
    if (perSecond > 0) std::this_thread::sleep_until(next);
    const std::string& b = bundles[ends->next++ % bundles.size()];
    if (::send(ends->sender.get(), b.data(), b.size(), 0) >= 0) ++load.sent;
    if (perSecond == 0 && Clock::now() >= end) break;
  }
  // The relay may still be working through what it took in.
  int64_t last = -1;
  while (received.load() != last && received.load() < load.sent) {
    last = received.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  load.cpuSeconds = ThreadCpuSeconds(relayThread) - cpuBefore;
  load.received = received.load();
  done = true;
  reader.join();
  return load;
}

// Figures of the interleaved rounds, one entry a round.
struct Results {
  std::vector<double> latency;
  std::vector<double> pacedCpu, floodCpu;  // µs of the relay thread's CPU per bundle received
  std::vector<double> floodReceived;       // % of the bundles sent that were answered
};

// The bridge takes its client a moment after the connect, and a bundle before that gets no
// frame: one bundle at a time until one is answered, then a few more.
bool WarmUp(Ends* ends, const std::vector<std::string>& bundles, size_t answer) {
  for (int i = 0; i < 100; ++i) {
    if (!MeasureLatency(ends, bundles, answer, 1).empty()) {
      return !MeasureLatency(ends, bundles, answer, 10).empty();
    }
  }
  return false;
}

// A relay with the benchmark's ends connected and warmed up; `answer` is what one bundle makes
// the client get.
template <typename R>
struct Setup {
  R relay;
  Ends ends;
  size_t answer;
  bool Open(const std::vector<std::string>& bundles) {
    return relay.Start() && ends.Open(relay) && WarmUp(&ends, bundles, answer);
  }
};

constexpr int kRounds = 5;
constexpr double kPacedRate = 1000;

// Both relays run at once and take turns, bundle by bundle for the latency, and run by run in
// each of kRounds rounds for the load (at 1000 bundles a second, then flooding), so that both
// see the same machine.
bool Run(const std::vector<std::string>& bundles, size_t frame, bool quick, Results* bridge,
         Results* copy) {
  {
    Setup<BridgeRelay> b{{}, {}, frame};
    Setup<CopyRelay> c{{}, {}, bundles[0].size()};
    if (!b.Open(bundles) || !c.Open(bundles)) return false;
    for (int i = 0, n = quick ? 500 : 20000; i < n; ++i) {
      std::vector<double> one = MeasureLatency(&b.ends, bundles, b.answer, 1);
      std::vector<double> other = MeasureLatency(&c.ends, bundles, c.answer, 1);
      if (one.empty() || other.empty()) return false;
      bridge->latency.push_back(one[0]);
      copy->latency.push_back(other[0]);
    }
  }
  const double seconds = quick ? 0.2 : 2;
  auto loadRun = [&](auto* setup, double perSecond, Results* out) {
    if (!setup->Open(bundles)) return false;
    Load load =
        MeasureLoad(&setup->ends, bundles, setup->answer, seconds, perSecond, setup->relay.thread);
    if (load.received == 0) return false;
    const double cpu = 1e6 * load.cpuSeconds / static_cast<double>(load.received);
    if (perSecond > 0) {
      out->pacedCpu.push_back(cpu);
    } else {
      out->floodCpu.push_back(cpu);
      out->floodReceived.push_back(100.0 * static_cast<double>(load.received) /
                                   static_cast<double>(load.sent));
    }
    return true;
  };
  for (int round = 0; round < kRounds; ++round) {
    for (double perSecond : {kPacedRate, 0.0}) {
      Setup<BridgeRelay> b{{}, {}, frame};
      Setup<CopyRelay> c{{}, {}, bundles[0].size()};
      if (!loadRun(&b, perSecond, bridge) || !loadRun(&c, perSecond, copy)) return false;
    }
  }
  return true;
}

}  // namespace

void RunTuioBridgeBench(bool quick) {
  for (int entities : {20, 255}) {
    std::vector<std::string> bundles = MakeTuioBundles(entities, kDistinctBundles, false);
    // Every bundle of one size serialises to the same length; the copy answers with it.
    const size_t frame = 8 + 24 * static_cast<size_t>(entities);
    Results bridge, copy;
    const std::string tag = "tuio: " + std::to_string(entities) + " cursors, ";
    if (!Run(bundles, frame, quick, &bridge, &copy)) {
      PrintMissing(tag + "datagram to frame", "us", "a relay did not start or lost a datagram");
      continue;
    }
    for (double p : {0.5, 0.99}) {
      PrintFigure({tag + "datagram to frame, p" + std::to_string(static_cast<int>(p * 100)),
                   Percentile(bridge.latency, p), Percentile(copy.latency, p), "us"});
    }
    std::printf("# %sadded latency p50 %.1f us, p99 %.1f us (goal: p99 under 200 us)\n",
                tag.c_str(), Percentile(bridge.latency, 0.5) - Percentile(copy.latency, 0.5),
                Percentile(bridge.latency, 0.99) - Percentile(copy.latency, 0.99));
    PrintRounds({tag + "relay thread's CPU per bundle received, 1000 bundles/s", bridge.pacedCpu,
                 copy.pacedCpu, "us"});
    PrintRounds({tag + "relay thread's CPU per bundle received, flooding", bridge.floodCpu,
                 copy.floodCpu, "us"});
    PrintRounds({tag + "bundles received of those sent, flooding", bridge.floodReceived,
                 copy.floodReceived, "%"});
  }
}

}  // namespace bench
}  // namespace zamu

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  signal(SIGPIPE, SIG_IGN);
  zamu::bench::PrintRunContext("zamu_bench_tuio");
  zamu::bench::RunTuioBridgeBench(quick);
  return 0;
}
