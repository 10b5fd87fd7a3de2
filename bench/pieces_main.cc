// zamu_bench_pieces: the in-process benchmarks (cut, frame cutting, queue, delivery, printing),
// each beside its baseline, in five interleaved repetitions. Prints the table rows on stdout;
// Google Benchmark's flags work as usual.
#include <ace/Init_ACE.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/piece_benchmarks.h"
#include "bench/result_table.h"
#include "bench/table_reporter.h"

int main(int argc, char** argv) {
  using namespace zamu::bench;
  ACE::init();
  std::vector<PairedFigure> figures;
  RegisterCutBenchmarks(&figures);
  RegisterFramingBenchmarks(&figures);
  RegisterQueueBenchmarks(&figures);
  RegisterStreamCheckBenchmarks(&figures);
  RegisterDeliveryBenchmarks(&figures, ZAMU_XTRA_PATH);
  RegisterPrintBenchmarks(&figures);
  RegisterBlobFilterBenchmarks(&figures);
  // Five repetitions of every run, in random order across runs, so that module and baseline
  // share the machine's moods; flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.2";
  args.insert(args.begin() + 1, {repetitions, interleaving, minTime});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintRunContext("zamu_bench_pieces");
  TableReporter reporter(std::move(figures));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ACE::fini();
  return 0;
}
