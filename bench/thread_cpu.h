// Per-thread CPU time from the kernel's own accounting, and a way to find a thread that
// someone else started (the network thread lives inside the connector).
#ifndef ZAMU_BENCH_THREAD_CPU_H_
#define ZAMU_BENCH_THREAD_CPU_H_

#include <sys/types.h>

#include <set>

namespace zamu {
namespace bench {

// The kernel thread id of the calling thread.
pid_t CurrentThreadId();

// CPU seconds (user and system) that thread `tid` of this process has used so far; -1 when the
// thread is gone.
double ThreadCpuSeconds(pid_t tid);

// The kernel thread ids of this process now.
std::set<pid_t> ProcessThreadIds();

// The one thread that exists now and was not in `before`; 0 when there is none or more than one.
pid_t SingleNewThread(const std::set<pid_t>& before);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_THREAD_CPU_H_
