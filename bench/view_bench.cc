// zamu_bench_view: what the live page costs event delivery, and that a tab which stops reading
// costs it nothing more. The delivery thread publishes 20-blob frames to the page's feed at the
// pace of the idle pump (1000 a second, the most one object delivers), with one tab reading
// the event stream over loopback. The module figures have a second tab beside it that never
// reads (its socket buffers full, every frame for it dropped); the baseline has the reading
// tab alone. Prints the table rows on stdout.
//
//   zamu_bench_view [--quick]     --quick: short windows, for a smoke run
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "bench/result_table.h"
#include "tools/blob_view/view_server.h"

namespace zamu {
namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPerSecond = 1000;

// A tab: asks for the event stream, then reads it and counts the events (or, stalled, never
// reads, with a small receive buffer).
class Tab {
 public:
  Tab(uint16_t port, bool reads) : socket_(ConnectLoopback(port)) {
    if (!socket_.valid()) return;
    int bytes = 4096;
    if (!reads) ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // The page answers only requests that name its own address (the guard against rebinding).
    const std::string request =
        "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    ok_ = ::send(socket_.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size());
    if (!ok_ || !reads) return;
    timeval wait{0, 100000};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    reader_ = std::thread([this] {
      const std::string mark = "event: delivered";
      std::string text;
      char buffer[65536];
      while (!stop_) {
        ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
        if (got == 0) break;
        if (got < 0) continue;
        text.append(buffer, static_cast<size_t>(got));
        size_t at = 0, found;
        while ((found = text.find(mark, at)) != std::string::npos) {
          events_.fetch_add(1, std::memory_order_relaxed);
          at = found + mark.size();
        }
        text.erase(0, std::max(at, text.size() >= mark.size() ? text.size() - mark.size() : 0));
      }
    });
  }
  ~Tab() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  bool ok() const { return ok_; }
  uint64_t events() const { return events_.load(std::memory_order_relaxed); }

 private:
  Socket socket_;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> events_{0};
  std::thread reader_;
};

std::string FrameJson(int blobs) {
  std::string json = "{\"CMD\":3,\"CID\":1,\"VEV\":[";
  for (int i = 0; i < blobs; ++i) {
    json += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) +
            ",\"x\":0.55321866,\"y\":0.6966124,\"dx\":-0.13661487,\"dy\":0.04512239,"
            "\"accel\":0.008985656}";
  }
  return json + "]}";
}

struct Run {
  double meanNs = 0;
  double p99Us = 0;
  double received = 0;  // share of the frames published that the reading tab got, in %
  std::string error;
};

// Publishes `frame` at the pump's pace until `end`; the time each publish took, in ns.
std::vector<double> Paced(blob_view::ViewFeed& feed, const blob_view::ViewEvent& frame,
                          Clock::time_point end) {
  std::vector<double> took;
  auto next = Clock::now();
  while (next < end) {
    auto before = Clock::now();
    feed.Publish(frame);
    took.push_back(std::chrono::duration<double, std::nano>(Clock::now() - before).count());
    next += std::chrono::microseconds(1000000 / kPerSecond);
    std::this_thread::sleep_until(next);
  }
  return took;
}

Run Publish(bool stalledTab, double seconds) {
  Run run;
  blob_view::ViewServerSettings settings;
  settings.port = 0;
  settings.stallTimeout = std::chrono::seconds(60);  // keeps the stalled tab for the whole run
  blob_view::ViewServer server;
  if (!server.Start(settings, &run.error)) return run;
  blob_view::ViewFeed& feed = server.feed();
  auto port = static_cast<uint16_t>(server.port());
  Tab reading(port, true);
  std::unique_ptr<Tab> stalled;
  if (stalledTab) stalled = std::make_unique<Tab>(port, false);
  size_t tabs = stalledTab ? 2 : 1;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (feed.viewers() != tabs && Clock::now() < deadline) std::this_thread::yield();
  if (!reading.ok() || (stalled && !stalled->ok()) || feed.viewers() != tabs) {
    run.error = "the tabs did not connect";
    return run;
  }

  blob_view::ViewEvent frame{3, 1, 20, "\"127.0.0.1:4000\"", FrameJson(20)};
  // A second to fill the stalled tab's buffers; then the reading tab catches up.
  uint64_t warming = Paced(feed, frame, Clock::now() + std::chrono::seconds(1)).size();
  deadline = Clock::now() + std::chrono::seconds(5);
  while (reading.events() < warming && Clock::now() < deadline) std::this_thread::yield();
  uint64_t before = reading.events();
  auto start = Clock::now();
  std::vector<double> took = Paced(
      feed, frame,
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  // The reading tab takes what is still in flight.
  uint64_t wanted = before + took.size();
  deadline = Clock::now() + std::chrono::seconds(5);
  while (reading.events() < wanted && Clock::now() < deadline) std::this_thread::yield();

  double total = 0;
  for (double ns : took) total += ns;
  std::sort(took.begin(), took.end());
  run.meanNs = total / static_cast<double>(took.size());
  run.p99Us = took[took.size() * 99 / 100] / 1000;
  run.received =
      100.0 * static_cast<double>(reading.events() - before) / static_cast<double>(took.size());
  if (feed.viewers() != tabs) run.error = "a tab was dropped during the run";
  return run;
}

}  // namespace
}  // namespace bench
}  // namespace zamu

int main(int argc, char** argv) {
  using namespace zamu::bench;
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  signal(SIGPIPE, SIG_IGN);
  PrintRunContext("zamu_bench_view");
  const double seconds = quick ? 0.5 : 5;
  Run with = Publish(true, seconds);
  Run without = Publish(false, seconds);
  const std::string what = "view: publish a 20-blob frame at 1000/s, a stalled tab beside";
  if (!with.error.empty() || !without.error.empty()) {
    PrintMissing(what, "ns", with.error.empty() ? without.error : with.error);
    return 1;
  }
  PrintFigure({what, with.meanNs, without.meanNs, "ns"});
  PrintFigure({"view: p99 of one publish, the same runs", with.p99Us, without.p99Us, "µs"});
  PrintFigure(
      {"view: frames the reading tab got, the same runs", with.received, without.received, "%"});
  return 0;
}
