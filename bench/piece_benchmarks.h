// The in-process benchmarks of zamu_bench_pieces. Each Register function registers a module
// benchmark and its baseline for every case and adds the figures that compare them.
#ifndef ZAMU_BENCH_PIECE_BENCHMARKS_H_
#define ZAMU_BENCH_PIECE_BENCHMARKS_H_

#include <string>
#include <vector>

#include "bench/table_reporter.h"

namespace zamu {
namespace bench {

// The filter stage of zamu-tracker relay per blob, against its bare pass.
void RegisterBlobFilterBenchmarks(std::vector<PairedFigure>* figures);
// One frame through the frame cutter, in place and split, against the bare search.
void RegisterCutBenchmarks(std::vector<PairedFigure>* figures);
// A handler's framing fed through a socketpair, against the plain frame cutter.
void RegisterFramingBenchmarks(std::vector<PairedFigure>* figures);
// The connector's event queue, against a locked std::deque; memory per queued record.
void RegisterQueueBenchmarks(std::vector<PairedFigure>* figures);
// The report of zamu-tracker check and dump, against the module's handler on the same stream.
void RegisterStreamCheckBenchmarks(std::vector<PairedFigure>* figures);
// OnNotification through the stand-in, against the direct delivery.
// zamu-host's printing of an event, against the delivery that builds it.
void RegisterPrintBenchmarks(std::vector<PairedFigure>* figures);
void RegisterDeliveryBenchmarks(std::vector<PairedFigure>* figures, const std::string& xtraPath);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_PIECE_BENCHMARKS_H_
