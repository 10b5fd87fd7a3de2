// zamu_bench_scale: the cost of growth (one more idle connection, one more object) with the
// module's reactor beside the select reactor, then zamu.xtra at scale. Prints the table rows on
// stdout. The tracker side runs in a child process started from this program.
#include <ace/Init_ACE.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/child_tracker.h"
#include "bench/process_usage.h"
#include "bench/result_table.h"
#include "bench/scale_benchmarks.h"

int main(int argc, char** argv) {
  using namespace zamu::bench;
  if (argc > 1 && std::strcmp(argv[1], kChildTrackerFlag) == 0) return RunChildTracker();
  signal(SIGPIPE, SIG_IGN);
  // As far as the largest figure needs: every reactor takes 24 bytes per descriptor the
  // process may open, so a higher limit would only make each object dearer.
  const rlim_t limit = RaiseDescriptorLimit(12288);
  ACE::init();
  PrintRunContext("zamu_bench_scale");
  std::printf("# zamu_bench_scale: soft descriptor limit %llu\n",
              static_cast<unsigned long long>(limit));
  RunGrowth("/proc/self/exe");
  RunScale("/proc/self/exe", ZAMU_XTRA_PATH);
  ACE::fini();
  return 0;
}
