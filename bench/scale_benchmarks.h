// zamu_bench_scale's groups: each prints its table rows (bench/result_table.h).
#ifndef ZAMU_BENCH_SCALE_BENCHMARKS_H_
#define ZAMU_BENCH_SCALE_BENCHMARKS_H_

namespace zamu {
namespace bench {

// One more idle connection and one more object, the module's reactor beside the select one.
// `program` is this benchmark's own path: the tracker runs in a child started from it.
void RunGrowth(const char* program);

// zamu.xtra in the stand-in at scale: a host with many descriptors already open, one object
// with many connections, many objects.
void RunScale(const char* program, const char* xtraPath);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_SCALE_BENCHMARKS_H_
