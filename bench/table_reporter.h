// A Google Benchmark reporter that pairs each module run with its baseline run and prints one
// table row per figure (see result_table.h) when all runs are done: with repetitions, the
// median and range over them, repetition i of the module beside repetition i of the baseline.
// Progress goes to stderr.
#ifndef ZAMU_BENCH_TABLE_REPORTER_H_
#define ZAMU_BENCH_TABLE_REPORTER_H_

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zamu {
namespace bench {

// Which number of a run goes into the table.
struct Metric {
  enum Kind {
    kCpuNanosPerIteration,  // CPU time of the benchmark thread per iteration, in ns
    kCounter,               // a user counter, as reported (rates already per second)
  };
  Kind kind = kCpuNanosPerIteration;
  std::string counter;
  double scale = 1;  // applied to the value, e.g. 1e-6 for bytes/s to MB/s
};

struct PairedFigure {
  std::string name;
  std::string unit;
  std::string moduleRun;  // registered benchmark names
  std::string baselineRun;
  Metric metric;
};

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  explicit TableReporter(std::vector<PairedFigure> figures) : figures_(std::move(figures)) {}

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  const std::vector<PairedFigure> figures_;
  std::map<std::string, std::vector<Run>> runs_;  // by registered name, one per repetition
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_TABLE_REPORTER_H_
