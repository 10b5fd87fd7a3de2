// zamu_bench_pieces: the in-process benchmarks (cut, frame cutting, queue, delivery), each
// beside its baseline. Prints the table rows on stdout; Google Benchmark's flags work as usual.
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintRunContext("zamu_bench_pieces");
  TableReporter reporter(std::move(figures));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ACE::fini();
  return 0;
}
