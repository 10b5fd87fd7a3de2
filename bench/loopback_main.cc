// zamu_bench_loopback: the end-to-end figures over loopback (receive throughput, cost at a
// realistic load, latency, teardown, a flooding tracker, zamu-host's memory over a long run),
// each beside its baseline. Prints the table rows on stdout.
//
//   zamu_bench_loopback [--quick] [--only receive|load|latency|teardown|flood|longrun]
//     --quick: short windows, for a smoke run; --only: that group alone
#include <ace/Init_ACE.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/loopback_benchmarks.h"
#include "bench/result_table.h"

int main(int argc, char** argv) {
  using namespace zamu::bench;
  bool quick = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--only receive|load|latency|teardown|flood|longrun]\n",
                   argv[0]);
      return 2;
    }
  }
  auto runs = [&](const char* group) { return only.empty() || only == group; };
  signal(SIGPIPE, SIG_IGN);  // a tracker's write to a connection that was just closed
  ACE::init();
  PrintRunContext("zamu_bench_loopback");
  if (runs("receive")) RunThroughput(quick ? 0.2 : 0.5, quick ? 2 : 5);
  if (runs("load")) RunRealisticLoad(ZAMU_XTRA_PATH, quick ? 1 : 2, quick ? 2 : 5);
  if (runs("latency")) RunLatency(ZAMU_XTRA_PATH, quick ? 1 : 8);
  if (runs("teardown")) RunTeardown(ZAMU_XTRA_PATH, quick ? 1 : 5);
  if (runs("flood")) RunFlood(ZAMU_XTRA_PATH);
  if (runs("longrun")) RunLongRun(ZAMU_HOST_PATH, ZAMU_XTRA_PATH, quick ? 5 : 60);
  ACE::fini();
  return 0;
}
