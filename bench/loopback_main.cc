// zamu_bench_loopback: the end-to-end figures over loopback (receive throughput, cost at a
// realistic load, latency, teardown), each beside its baseline. Prints the table rows on stdout.
//
//   zamu_bench_loopback [--quick]     --quick: short windows, for a smoke run
#include <ace/Init_ACE.h>
#include <signal.h>

#include <cstring>

#include "bench/loopback_benchmarks.h"
#include "bench/result_table.h"

int main(int argc, char** argv) {
  using namespace zamu::bench;
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  signal(SIGPIPE, SIG_IGN);  // a tracker's write to a connection that was just closed
  ACE::init();
  PrintRunContext("zamu_bench_loopback");
  RunThroughput(quick ? 0.3 : 2);
  RunRealisticLoad(ZAMU_XTRA_PATH, quick ? 1 : 10);
  RunLatency(ZAMU_XTRA_PATH, quick ? 1 : 8);
  RunTeardown(ZAMU_XTRA_PATH, quick ? 1 : 5);
  ACE::fini();
  return 0;
}
