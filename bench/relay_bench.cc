// zamu_bench_relay: what zamu-tracker relay does to a stream and what it costs.
//   - The synthetic circle track (tools/blob_filter/circle_track.h) through the filter stage
//     with the defaults: RMS distance to the true path and lag, smoothed against raw, at rest
//     and moving, with and without 16 ms of prediction.
//   - CPU per frame of `zamu-tracker relay --smooth --predict 16` reading one
//     `zamu-tracker serve` and serving one reader, beside that serve's own CPU per frame, in
//     the same windows (both programs run as they ship, each in its own process).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/result_table.h"
#include "tools/blob_filter/circle_track.h"

extern char** environ;

namespace zamu {
namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

void PrintTrackFigures() {
  BlobStageOptions options;
  options.smooth = kDefaultOneEuro;
  for (double predict : {0.0, 0.016}) {
    options.predictSeconds = predict;
    const std::string with = predict > 0 ? ", --predict 16" : "";
    CircleTrack rest;
    rest.turnsPerSecond = 0;
    TrackFigures still = MeasureTrack(rest, options);
    PrintFigure({"circle track at rest" + with + ": RMS to the true path, smoothed vs raw",
                 still.rms, still.rawRms, "units"});
    for (double turns : {0.25, 1.0}) {
      CircleTrack moving;
      moving.turnsPerSecond = turns;
      TrackFigures f = MeasureTrack(moving, options);
      char what[64];
      std::snprintf(what, sizeof what, "circle track at %g turn/s%s", turns, with.c_str());
      PrintFigure({std::string(what) + ": RMS at the best shift, smoothed vs raw", f.rmsAtLag,
                   f.rawRms, "units"});
      PrintFigure(
          {std::string(what) + ": lag vs one frame", f.lagSeconds * 1e3, 1000 / 60.0, "ms"});
    }
  }
}

// A zamu-tracker child whose "listening on" line gives its address.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char ch;
    pollfd fd = {out[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&fd, 1, 10000) == 1 && ::read(out[0], &ch, 1) == 1 && ch != '\n') {
      line += ch;
    }
    ::close(out[0]);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) == 0) address_ = line.substr(prefix.size());
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& address() const { return address_; }
  uint16_t port() const {
    return static_cast<uint16_t>(std::stoi(address_.substr(address_.rfind(':') + 1)));
  }

  // CPU seconds of all the process's threads so far, from the scheduler's own accounting.
  double CpuSeconds() const {
    double total = 0;
    const std::string dir = "/proc/" + std::to_string(pid_) + "/task";
    DIR* tasks = ::opendir(dir.c_str());
    if (tasks == nullptr) return -1;
    while (dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream stat(dir + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (stat >> ns) total += ns / 1e9;
    }
    ::closedir(tasks);
    return total;
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A client of the relay that reads and counts bytes.
class Reader {
 public:
  explicit Reader(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Reader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Reads until `until`; the bytes read.
  uint64_t ReadUntil(Clock::time_point until) {
    uint64_t total = 0;
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return total;
      pollfd fd = {fd_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) != 1) continue;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return total;
      total += static_cast<uint64_t>(n);
    }
  }

 private:
  int fd_ = -1;
};

void MeasureRelayCpu(int blobs, int fps) {
  const std::string name = "relay --smooth --predict 16 vs serve, " + std::to_string(blobs) +
                           " blobs at " + std::to_string(fps) + " frames/s: CPU per frame";
  Child serve(ZAMU_TRACKER_PATH, {"serve", "--port", "0", "--blobs", std::to_string(blobs), "--fps",
                                  std::to_string(fps)});
  if (serve.address().empty()) return PrintMissing(name, "µs/frame", "serve did not start");
  Child relay(ZAMU_TRACKER_PATH,
              {"relay", serve.address(), "--port", "0", "--smooth", "--predict", "16"});
  if (relay.address().empty()) return PrintMissing(name, "µs/frame", "relay did not start");
  Reader reader(relay.port());
  if (!reader.ok()) return PrintMissing(name, "µs/frame", "no connection to the relay");
  const double frameBytes = 8 + 24.0 * blobs;
  reader.ReadUntil(Clock::now() + std::chrono::milliseconds(500));  // warm up
  RoundsFigure figure{name, {}, {}, "µs/frame"};
  for (int round = 0; round < 5; ++round) {
    const double relayBefore = relay.CpuSeconds(), serveBefore = serve.CpuSeconds();
    const uint64_t bytes = reader.ReadUntil(Clock::now() + std::chrono::seconds(2));
    const double frames = static_cast<double>(bytes) / frameBytes;
    if (frames < 1) return PrintMissing(name, "µs/frame", "no frames came");
    figure.module.push_back((relay.CpuSeconds() - relayBefore) / frames * 1e6);
    figure.baseline.push_back((serve.CpuSeconds() - serveBefore) / frames * 1e6);
  }
  PrintRounds(figure);
}

}  // namespace
}  // namespace bench
}  // namespace zamu

int main() {
  using namespace zamu::bench;
  PrintRunContext("zamu_bench_relay");
  PrintTrackFigures();
  MeasureRelayCpu(20, 1000);
  MeasureRelayCpu(255, 1000);
  return 0;
}
