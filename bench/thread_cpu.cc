#include "bench/thread_cpu.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zamu {
namespace bench {
namespace {

// The clock id that pthread_getcpuclockid hands out for a thread, built from its kernel thread
// id (glibc's encoding: ~tid << 3 | per-thread | scheduler clock), so that threads known only by
// id can be read too.
clockid_t ThreadCpuClock(pid_t tid) {
  const unsigned encoded = (~static_cast<unsigned>(tid) << 3) | 4u | 2u;
  return static_cast<clockid_t>(encoded);
}

// Fallback with tick resolution: utime and stime of /proc/self/task/TID/stat.
double StatCpuSeconds(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return -1;
  // Fields after the parenthesised command name: state is field 3, utime 14, stime 15.
  const char* p = std::strrchr(line, ')');
  if (p == nullptr) return -1;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) !=
      2) {
    return -1;
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

double ThreadCpuSeconds(pid_t tid) {
  timespec ts{};
  if (clock_gettime(ThreadCpuClock(tid), &ts) == 0) {
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  }
  return StatCpuSeconds(tid);
}

std::set<pid_t> ProcessThreadIds() {
  std::set<pid_t> ids;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return ids;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    ids.insert(static_cast<pid_t>(std::atoi(entry->d_name)));
  }
  closedir(dir);
  return ids;
}

pid_t SingleNewThread(const std::set<pid_t>& before) {
  pid_t found = 0;
  for (pid_t id : ProcessThreadIds()) {
    if (before.count(id) != 0) continue;
    if (found != 0) return 0;
    found = id;
  }
  return found;
}

}  // namespace bench
}  // namespace zamu
