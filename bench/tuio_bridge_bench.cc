// zamu_bench_tuio: what `zamu-tracker tuio` adds between a TUIO tracker and a client, beside a
// plain UDP-to-TCP copy (each datagram's bytes written to the client as they came):
//   - latency from sending a bundle to the client having the whole frame (the copy: the whole
//     datagram), one bundle at a time, p50 and p99;
//   - the highest sustained rate of bundles, with at most kWindow bundles unanswered.
// Bundles of 20 and 255 cursors, encoded with liblo. Prints the table rows on stdout.
//
//   zamu_bench_tuio [--quick]     --quick: short runs, for a smoke run
#include <arpa/inet.h>
#include <lo/lo.h>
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
#include "tools/tuio_bridge/tuio_bridge.h"

namespace zamu {
namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWindow = 32;
constexpr int kDistinctBundles = 1000;

// kDistinctBundles 2Dcur bundles of `entities` cursors with fseq 1, 2, ...; positions move.
std::vector<std::string> MakeBundles(int entities) {
  std::vector<std::string> bundles;
  for (int f = 1; f <= kDistinctBundles; ++f) {
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message alive = lo_message_new();
    lo_message_add_string(alive, "alive");
    for (int s = 1; s <= entities; ++s) lo_message_add_int32(alive, s);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", alive);
    for (int s = 1; s <= entities; ++s) {
      lo_message set = lo_message_new();
      lo_message_add_string(set, "set");
      lo_message_add_int32(set, s);
      lo_message_add_float(set, static_cast<float>((s * 7 + f) % 1000) / 1000);
      lo_message_add_float(set, static_cast<float>((s * 13 + f) % 1000) / 1000);
      lo_message_add_float(set, 0.1f);
      lo_message_add_float(set, -0.1f);
      lo_message_add_float(set, 0.5f);
      lo_bundle_add_message(bundle, "/tuio/2Dcur", set);
    }
    lo_message fseq = lo_message_new();
    lo_message_add_string(fseq, "fseq");
    lo_message_add_int32(fseq, f);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", fseq);
    size_t size = 0;
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    bundles.emplace_back(static_cast<char*>(bytes), size);
    std::free(bytes);
    lo_bundle_free_recursive(bundle);
  }
  return bundles;
}

// A running relay: datagrams in on udpPort, a TCP stream out on tcpPort.
class Relay {
 public:
  virtual ~Relay() = default;
  uint16_t udpPort = 0, tcpPort = 0;
};

// The bridge itself, on a thread of its own, as the subcommand runs it.
class BridgeRelay : public Relay {
 public:
  bool Start() {
    TuioBridgeOptions options;
    ListenSpec udp;
    udp.port = 0;
    options.listens.push_back(udp);
    options.port = 0;
    options.timeout = 1000;
    bridge_ = std::make_unique<TuioBridge>(options, mapping_, log_);
    std::string error;
    if (::pipe(stop_) != 0 || !bridge_->Start(&error)) return false;
    // "udp 127.0.0.1:U -> 127.0.0.1:T"
    std::string line = mapping_.str();
    udpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.find(':') + 1));
    tcpPort = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
    thread_ = std::thread([this] { bridge_->Run(stop_[0]); });
    return true;
  }
  ~BridgeRelay() override {
    if (thread_.joinable()) {
      char byte = 0;
      (void)!::write(stop_[1], &byte, 1);
      thread_.join();
    }
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

 private:
  std::ostringstream mapping_, log_;
  std::unique_ptr<TuioBridge> bridge_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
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
        ::pipe(stop_) != 0) {
      return false;
    }
    udpPort = ntohs(addr.sin_port);
    listener_ = ListenLoopback(&tcpPort);
    if (!listener_.valid()) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~CopyRelay() override {
    if (thread_.joinable()) {
      char byte = 0;
      (void)!::write(stop_[1], &byte, 1);
      thread_.join();
    }
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

 private:
  void Run() {
    Socket client = AcceptClient(listener_);
    int on = 1;
    ::setsockopt(client.get(), IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof on);
    std::vector<char> buffer(65536);
    for (;;) {
      pollfd fds[2] = {{stop_[0], POLLIN, 0}, {udp_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[0].revents != 0) return;
      ssize_t n = ::recv(udp_.get(), buffer.data(), buffer.size(), 0);
      if (n > 0 && !SendAll(client.get(), buffer.data(), static_cast<size_t>(n))) return;
    }
  }

  Socket udp_, listener_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// The benchmark's side of a relay: a UDP sender and the TCP client.
struct Ends {
  Socket sender, client;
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

// Reads exactly `size` bytes; false when the stream ends or nothing comes for a second.
bool ReadExactly(int fd, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) return false;
    ssize_t n = ::recv(fd, into + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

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
    const std::string& b = bundles[static_cast<size_t>(i) % bundles.size()];
    auto start = Clock::now();
    if (::send(ends->sender.get(), b.data(), b.size(), 0) < 0 ||
        !ReadExactly(ends->client.get(), buffer.data(), answer)) {
      return {};
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return us;
}

// Bundles per second with at most kWindow unanswered, over `seconds`. 0 on a loss.
double MeasureRate(Ends* ends, const std::vector<std::string>& bundles, size_t answer,
                   double seconds) {
  std::atomic<int64_t> answered{0};
  std::atomic<bool> failed{false};
  std::thread reader([&] {
    std::vector<char> chunk(1 << 20);
    size_t pending = 0;
    while (!failed) {
      pollfd p = {ends->client.get(), POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) break;
      ssize_t n = ::recv(ends->client.get(), chunk.data(), chunk.size(), 0);
      if (n <= 0) break;
      pending += static_cast<size_t>(n);
      answered += static_cast<int64_t>(pending / answer);
      pending %= answer;
    }
  });
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  int64_t sent = 0;
  auto lastProgress = start;
  int64_t lastAnswered = 0;
  while (Clock::now() < end) {
    if (sent - answered.load() >= kWindow) {
      int64_t now = answered.load();
      if (now != lastAnswered) {
        lastAnswered = now;
        lastProgress = Clock::now();
      } else if (Clock::now() - lastProgress > std::chrono::milliseconds(500)) {
        failed = true;  // a datagram was lost: the window never reopens
        break;
      }
      std::this_thread::yield();
      continue;
    }
    const std::string& b = bundles[static_cast<size_t>(sent) % bundles.size()];
    if (::send(ends->sender.get(), b.data(), b.size(), 0) < 0) continue;
    ++sent;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const int64_t done = answered.load();
  failed = true;
  ::shutdown(ends->client.get(), SHUT_RDWR);
  reader.join();
  return done > 0 && sent - done <= kWindow ? static_cast<double>(done) / elapsed : 0;
}

struct Results {
  std::vector<double> latency;
  double rate = 0;
};

template <typename R>
bool Run(const std::vector<std::string>& bundles, size_t answerOf, bool copy, bool quick,
         Results* out) {
  const int latencies = quick ? 500 : 20000;
  const double seconds = quick ? 0.3 : 3;
  {
    R relay;
    Ends ends;
    if (!relay.Start() || !ends.Open(relay)) return false;
    // A few bundles to warm up, and for the bridge to have taken its client.
    for (int i = 0;
         i < 100 && MeasureLatency(&ends, bundles, copy ? bundles[i].size() : answerOf, 1).empty();
         ++i) {
    }
    out->latency = MeasureLatency(&ends, bundles, copy ? bundles[0].size() : answerOf, latencies);
  }
  R relay;
  Ends ends;
  if (!relay.Start() || !ends.Open(relay)) return false;
  MeasureLatency(&ends, bundles, copy ? bundles[0].size() : answerOf, 10);
  out->rate = MeasureRate(&ends, bundles, copy ? bundles[0].size() : answerOf, seconds);
  return !out->latency.empty();
}

}  // namespace

void RunTuioBridgeBench(bool quick) {
  for (int entities : {20, 255}) {
    std::vector<std::string> bundles = MakeBundles(entities);
    // Every bundle of one size serialises to the same length; the copy answers with it.
    const size_t frame = 8 + 24 * static_cast<size_t>(entities);
    Results bridge, copy;
    const std::string tag = "tuio: " + std::to_string(entities) + " cursors, ";
    if (!Run<BridgeRelay>(bundles, frame, false, quick, &bridge) ||
        !Run<CopyRelay>(bundles, frame, true, quick, &copy)) {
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
    PrintFigure({tag + "sustained bundles, " + std::to_string(kWindow) + " in flight", bridge.rate,
                 copy.rate, "bundles/s"});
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
