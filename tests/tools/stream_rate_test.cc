// The stream's pace in bounded memory: gap percentiles from the fixed histogram stay within its
// stated error of the exact nearest-rank figures, and the memory does not grow with the frames.
#include "tools/stream_check/stream_rate.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

// Every allocation of this test program counted while it is live, to see what a piece keeps.
namespace {
std::atomic<int64_t> liveHeapBytes{0};
}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveHeapBytes += static_cast<int64_t>(malloc_usable_size(block));
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  liveHeapBytes -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }
// The other forms too, so that every block is allocated and freed by the same pair.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace zamu {
namespace {

double ExactNearestRank(std::vector<double> gaps, double p) {
  std::sort(gaps.begin(), gaps.end());
  const size_t k = static_cast<size_t>(std::ceil(p * static_cast<double>(gaps.size())));
  return gaps[k == 0 ? 0 : k - 1];
}

struct GapsCase {
  const char* name;
  std::function<double(int)> gap;  // the i-th gap, in seconds
};

TEST(GapHistogram, PercentilesWithinHalfAPercentOfTheExactOnes) {
  const GapsCase cases[] = {
      {"steady 10 ms", [](int) { return 0.01; }},
      {"1 to 100 ms, spread", [](int i) { return 0.001 * (1 + (i * 37) % 100); }},
      {"reads of several frames (zero gaps) and 2 ms between",
       [](int i) { return i % 4 == 0 ? 0.002 : 0.0; }},
      {"mostly 5 ms, one stall in a hundred of 3 s",
       [](int i) { return i % 100 == 7 ? 3 : 0.005; }},
      {"microseconds to an hour", [](int i) { return 1e-6 * std::pow(1.0009, i); }},
  };
  for (const GapsCase& c : cases) {
    SCOPED_TRACE(c.name);
    GapHistogram histogram;
    std::vector<double> gaps;
    for (int i = 0; i < 20000; ++i) {
      gaps.push_back(c.gap(i));
      histogram.Add(gaps.back());
    }
    for (double p : {0.5, 0.99}) {
      const double exact = ExactNearestRank(gaps, p);
      const double bound = std::max(exact * 0.005, GapHistogram::kSmallest);
      EXPECT_NEAR(histogram.Quantile(p), exact, bound) << "p" << p * 100;
    }
    EXPECT_EQ(histogram.max(), *std::max_element(gaps.begin(), gaps.end()));
    EXPECT_EQ(histogram.count(), gaps.size());
  }
}

TEST(StreamRate, KeepsNoMoreForMoreFrames) {
  StreamRate rate;
  const int64_t before = liveHeapBytes;
  double t = 0;
  for (int i = 0; i < 2000000; ++i) {
    t += i % 3 == 0 ? 0.0 : 0.001;
    rate.Add(t, 8);
  }
  EXPECT_LE(liveHeapBytes - before, 0) << "bytes kept for 2,000,000 frames";
  StreamSummary summary;
  rate.Fill(&summary);
  ASSERT_TRUE(summary.gaps);
  EXPECT_NEAR(summary.gaps->median, 0.001, 0.001 * 0.005);
  ASSERT_TRUE(summary.framesPerSecond);
  EXPECT_NEAR(*summary.framesPerSecond, 1999999 / t, 1e-6 * 1999999 / t);
}

}  // namespace
}  // namespace zamu
