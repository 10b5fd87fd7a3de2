// The rows every benchmark program prints on standard output, one per figure, tab-separated:
// figure, module, baseline, ratio (module / baseline), unit. Lines starting with '#' describe
// the run. scripts/bench.sh gathers them into one table.
#ifndef ZAMU_BENCH_RESULT_TABLE_H_
#define ZAMU_BENCH_RESULT_TABLE_H_

#include <string>
#include <vector>

namespace zamu {
namespace bench {

struct Figure {
  std::string name;
  double module = 0;
  double baseline = 0;
  std::string unit;
};

// Three significant digits at most, no exponent for everyday sizes.
std::string FormatNumber(double value);

// One row on standard output; a figure that could not be measured shows "-".
void PrintFigure(const Figure& figure);

// A figure measured in interleaved rounds (module, then baseline, in every round): each cell is
// "median [min-max]" over the rounds, the ratio's taken round by round.
struct RoundsFigure {
  std::string name;
  std::vector<double> module;
  std::vector<double> baseline;
  std::string unit;
};
void PrintRounds(const RoundsFigure& figure);
void PrintMissing(const std::string& name, const std::string& unit, const std::string& why);

// "# build: ..., cores: N" once per program.
void PrintRunContext(const char* program);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_RESULT_TABLE_H_
