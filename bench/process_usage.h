// What the process holds now, read from the kernel and the allocator: the figures of what one
// more connection or one more object costs are differences of these.
#ifndef ZAMU_BENCH_PROCESS_USAGE_H_
#define ZAMU_BENCH_PROCESS_USAGE_H_

#include <sys/resource.h>

#include <cstddef>

namespace zamu {
namespace bench {

struct ProcessUsage {
  double descriptors = 0;  // open descriptors
  double heapBytes = 0;    // bytes the allocator has handed out and not had back
  double residentKb = 0;   // resident memory

  static ProcessUsage Now();
  // (this - before) / per, figure by figure.
  ProcessUsage PerUnitSince(const ProcessUsage& before, double per) const;
};

// Raises the soft descriptor limit toward the hard one, as far as `wanted`; never lowers it.
// Answers the soft limit afterwards.
rlim_t RaiseDescriptorLimit(rlim_t wanted);
rlim_t SoftDescriptorLimit();

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_PROCESS_USAGE_H_
