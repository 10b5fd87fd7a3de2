/*
 * Gathers the runs of each benchmark while they execute and turns them into table rows at the end.
 * ReportRuns fills runs_ and Finalize reads it, so a figure can pair its two sides whichever ran
 * first. A number that a run lacks travels as NAN from ValueOf to Finalize, which then prints a
 * missing row.
 */
#include "bench/table_reporter.h"

#include <cmath>
#include <cstdio>

#include "bench/result_table.h"

namespace zamu {
namespace bench {
namespace {

// NAN when the run lacks the number.
double ValueOf(const benchmark::BenchmarkReporter::Run& run, const Metric& metric) {
  if (run.error_occurred) return NAN;
  if (metric.kind == Metric::kCpuNanosPerIteration) {
    if (run.iterations == 0) return NAN;
    // For example, 0.002 s over 1000 iterations gives 1e9 * 0.002 / 1000 = 2000 ns, then scaled.
    return 1e9 * run.cpu_accumulated_time / static_cast<double>(run.iterations) * metric.scale;
  }
  auto it = run.counters.find(metric.counter);
  if (it == run.counters.end()) return NAN;
  return it->second.value * metric.scale;
}

}  // namespace

bool TableReporter::ReportContext(const Context& context) {
  std::fprintf(stderr, "running on %d CPUs at %.0f MHz\n", context.cpu_info.num_cpus,
               context.cpu_info.cycles_per_second / 1e6);
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregates such as mean or median would otherwise count as extra repetitions.
    if (run.run_type != Run::RT_Iteration) continue;
    const std::string& name = run.run_name.function_name;
    if (run.error_occurred) {
      std::fprintf(stderr, "%-44s failed: %s\n", name.c_str(), run.error_message.c_str());
    } else {
      std::fprintf(stderr, "%-44s %12lld iterations, %10.1f ns CPU each\n", name.c_str(),
                   static_cast<long long>(run.iterations),
                   1e9 * run.cpu_accumulated_time / static_cast<double>(run.iterations));
    }
    // Failed runs are kept too, so that their NAN marks the figure incomplete later.
    runs_[name].push_back(run);
  }
}

void TableReporter::Finalize() {
  const std::vector<Run> none;
  for (const PairedFigure& figure : figures_) {
    auto module = runs_.find(figure.moduleRun);
    auto baseline = runs_.find(figure.baselineRun);
    if (module == runs_.end() && baseline == runs_.end()) continue;  // filtered out
    RoundsFigure rounds{figure.name, {}, {}, figure.unit};
    bool complete = module != runs_.end() && baseline != runs_.end();
    // A side without runs is an end iterator, so neither is dereferenced unless both were found.
    for (const Run& run : complete ? module->second : none) {
      rounds.module.push_back(ValueOf(run, figure.metric));
    }
    for (const Run& run : complete ? baseline->second : none) {
      rounds.baseline.push_back(ValueOf(run, figure.metric));
    }
    for (const auto* values : {&rounds.module, &rounds.baseline}) {
      // One NAN on either side drops the whole figure, not just that repetition.
      for (double value : *values) complete = complete && !std::isnan(value);
    }
    if (!complete || rounds.module.empty()) {
      PrintMissing(figure.name, figure.unit, "a run failed or was not made");
      continue;
    }
    PrintRounds(rounds);
  }
}

}  // namespace bench
}  // namespace zamu
