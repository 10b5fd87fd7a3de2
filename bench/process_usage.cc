/*
 * Takes snapshots of descriptors, heap bytes and resident memory, and subtracts two of them to get
 * a cost per unit. The descriptor and resident memory readers answer -1 when /proc cannot be read.
 * The limit functions stand apart from the snapshots and answer 0 when the limit cannot be read.
 */
#include "bench/process_usage.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zamu {
namespace bench {
namespace {

double OpenDescriptors() {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(directory)) count += entry->d_name[0] != '.' ? 1 : 0;
  ::closedir(directory);
  return count - 1;  // the directory's own descriptor
}

double ResidentKb() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return -1;
  unsigned long size = 0, resident = 0;
  const bool read = std::fscanf(file, "%lu %lu", &size, &resident) == 2;
  std::fclose(file);
  // statm counts pages: with 4096-byte pages, 250 resident pages give 250 * 4 = 1000 KB.
  return read ? resident * (::sysconf(_SC_PAGESIZE) / 1024.0) : -1;
}

}  // namespace

ProcessUsage ProcessUsage::Now() {
  const struct mallinfo2 heap = ::mallinfo2();
  // uordblks leaves out blocks mapped on their own, which hblkhd counts.
  return {OpenDescriptors(), static_cast<double>(heap.uordblks + heap.hblkhd), ResidentKb()};
}

ProcessUsage ProcessUsage::PerUnitSince(const ProcessUsage& before, double per) const {
  return {(descriptors - before.descriptors) / per, (heapBytes - before.heapBytes) / per,
          (residentKb - before.residentKb) / per};
}

rlim_t SoftDescriptorLimit() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

rlim_t RaiseDescriptorLimit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // Soft 1024, hard 4096 and wanted 10000 give 4096.
  const rlim_t target = std::min(limit.rlim_max, wanted);
  if (target > limit.rlim_cur) {
    limit.rlim_cur = target;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // Reading the limit again reports the old value if the kernel refused the new one.
  return SoftDescriptorLimit();
}

}  // namespace bench
}  // namespace zamu
