// Long run: the zamu-host program streaming from a synthetic tracker (1000 frames per second of
// 20 blobs, so the idle pump delivers about 1000 events a second), its resident memory read
// from /proc twice a second. A host that keeps something per event grows steadily; one that
// keeps nothing stays where it was after the warm-up. The baseline is the program's own resident
// memory once warm (a tenth of the run, at least two seconds in).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/idle_pump.h"
#include "bench/loopback_benchmarks.h"
#include "bench/result_table.h"
#include "tools/synthetic_tracker/synthetic_tracker.h"

extern char** environ;

namespace zamu {
namespace bench {
namespace {

constexpr double kSampleSeconds = 0.5;

struct Sample {
  double seconds;
  double megabytes;
};

// VmRSS of a process in MB; negative once it is gone.
double ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return -1;
}

// zamu-host's stdout goes to /dev/null, its stderr (the closing summary) to `errors`.
pid_t StartHost(const std::string& program, const std::vector<std::string>& args,
                const std::string& errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string SummaryLine(const std::string& errors) {
  std::ifstream file(errors);
  std::string line;
  while (std::getline(file, line)) {
    const size_t at = line.find("events: ");
    if (at != std::string::npos) return line.substr(at);
  }
  return "no summary";
}

}  // namespace

void RunLongRun(const std::string& hostPath, const std::string& xtraPath, double seconds) {
  const std::string name =
      "long run: zamu-host RSS after " + FormatNumber(seconds) + " s at 1000 events/s of 20 blobs";
  SyntheticTrackerOptions options;
  options.fps = 1000;
  options.blobs = 20;
  SyntheticTracker tracker(options);
  std::string error;
  if (!tracker.Start(&error)) return PrintMissing(name, "MB", error);

  char errors[] = "/tmp/zamu_long_run_XXXXXX";
  const int fd = ::mkstemp(errors);
  if (fd < 0) return PrintMissing(name, "MB", "no temporary file");
  ::close(fd);
  const double start = NowSeconds();
  const pid_t pid = StartHost(
      hostPath, {"--xtra", xtraPath, "--duration", std::to_string(seconds), tracker.address()},
      errors);
  if (pid < 0) {
    std::remove(errors);
    return PrintMissing(name, "MB", "cannot start " + hostPath);
  }
  std::vector<Sample> samples;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::duration<double>(kSampleSeconds));
    const double rss = ResidentMegabytes(pid);
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid || rss < 0) break;
    samples.push_back({NowSeconds() - start, rss});
  }
  ::waitpid(pid, nullptr, 0);
  const std::string summary = SummaryLine(errors);
  std::remove(errors);

  const double warmAt = std::max(2.0, seconds / 10);
  const Sample* warm = nullptr;
  for (const Sample& sample : samples) {
    if (sample.seconds >= warmAt) {
      warm = &sample;
      break;
    }
  }
  if (warm == nullptr || warm == &samples.back()) {
    return PrintMissing(name, "MB", "the run ended before it was warm");
  }
  const Sample& last = samples.back();
  PrintFigure({name, last.megabytes, warm->megabytes, "MB"});
  const double perHour = (last.megabytes - warm->megabytes) / (last.seconds - warm->seconds) * 3600;
  PrintFigure({"long run: zamu-host RSS growth after the warm-up, per hour", perHour, NAN, "MB/h"});
  std::printf("# long run: zamu-host delivered %s\n", summary.c_str());
  std::fflush(stdout);
}

}  // namespace bench
}  // namespace zamu
