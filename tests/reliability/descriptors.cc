/*
 * Counts and uses up the process's file descriptors. Free ones are taken by opening /dev/null and
 * kept in fds_, from where Release, which the destructor also calls, closes them again.
 */
#include "tests/reliability/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace zamu {
namespace reliability {

rlim_t RaiseDescriptorLimit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t target = std::min(limit.rlim_max, wanted);
  if (target > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

int OpenDescriptorCount() {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(directory);
  return count - 1;  // the directory's own descriptor
}

bool HeldDescriptors::FillBelow(int number) {
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // open answers with the lowest free number, so a result of `number` or more means every number
    // below is taken. This probe is closed so that the next open gets it.
    if (fd >= number) {
      ::close(fd);
      return true;
    }
    fds_.push_back(fd);
  }
}

bool HeldDescriptors::FillAllBut(size_t spare) {
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    fds_.push_back(fd);
  }
  // Even when this answers false, the descriptors taken stay held until Release.
  if (fds_.size() < spare) return false;
  for (size_t i = 0; i < spare; ++i) {
    ::close(fds_.back());
    fds_.pop_back();
  }
  return true;
}

void HeldDescriptors::Release() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

}  // namespace reliability
}  // namespace zamu
