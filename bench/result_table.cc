/*
 * Turns measurements into table rows of name, module, baseline, ratio and unit. Numbers pass
 * through FormatNumber, which shows NaN and infinity as "-", so an absent baseline or a ratio over
 * zero needs no special case in the printing. Each row is flushed as it is printed, and the reason
 * for a missing figure goes to standard error to keep it out of the table.
 */
#include "bench/result_table.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifndef ZAMU_BUILD_TYPE
#define ZAMU_BUILD_TYPE "unknown"
#endif

namespace zamu {
namespace bench {

std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  const double magnitude = std::fabs(value);
  // Zero joins the large values and prints as "0"; 0.01234 reaches the last branch and prints as
  // "0.0123".
  if (magnitude >= 100 || magnitude == 0) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (magnitude >= 10) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else if (magnitude >= 1) {
    std::snprintf(text, sizeof text, "%.2f", value);
  } else {
    std::snprintf(text, sizeof text, "%.3g", value);
  }
  return text;
}

void PrintFigure(const Figure& f) {
  const double ratio = f.baseline != 0 ? f.module / f.baseline : NAN;
  std::printf("%s\t%s\t%s\t%s\t%s\n", f.name.c_str(), FormatNumber(f.module).c_str(),
              FormatNumber(f.baseline).c_str(), FormatNumber(ratio).c_str(), f.unit.c_str());
  std::fflush(stdout);
}

namespace {

// "median [min-max]" of the values.
std::string Spread(std::vector<double> values) {
  if (values.empty()) return "-";
  // Sorts its own copy, so the caller's round order stays. {3, 1, 2, 10} gives "2.50 [1.00-10.0]".
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  if (n == 1) return FormatNumber(median);
  return FormatNumber(median) + " [" + FormatNumber(values.front()) + "-" +
         FormatNumber(values.back()) + "]";
}

}  // namespace

void PrintRounds(const RoundsFigure& f) {
  std::vector<double> ratios;
  for (size_t i = 0; i < f.module.size() && i < f.baseline.size(); ++i) {
    // Rounds of 2/1 and 9/3 give ratios 2 and 3, median 2.50; dividing the medians would give
    // 2.75.
    ratios.push_back(f.baseline[i] != 0 ? f.module[i] / f.baseline[i] : NAN);
  }
  std::printf("%s\t%s\t%s\t%s\t%s\n", f.name.c_str(), Spread(f.module).c_str(),
              Spread(f.baseline).c_str(), Spread(ratios).c_str(), f.unit.c_str());
  std::fflush(stdout);
}

void PrintMissing(const std::string& name, const std::string& unit, const std::string& why) {
  std::printf("%s\t-\t-\t-\t%s\n", name.c_str(), unit.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "%s: not measured: %s\n", name.c_str(), why.c_str());
}

void PrintRunContext(const char* program) {
  std::printf("# %s: build %s, %ld cores online\n", program, ZAMU_BUILD_TYPE,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::fflush(stdout);
}

}  // namespace bench
}  // namespace zamu
