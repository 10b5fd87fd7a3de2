// Each broken stream of zamu-tracker serve as the object reports it: the frames before the
// fault arrive whole, then the connection ends with a CMD 2. A dripping stream gives the same
// frames as a plain one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zamu_host/zamu_host_process.h"

namespace zamu {
namespace {

// The first `frames` frame lines (JSON) a fault-free tracker of the same seed sends.
std::vector<std::string> ReferenceFrames(size_t frames) {
  ZamuTrackerProcess tracker;
  EXPECT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "200"}));
  ProgramResult host =
      RunHost({"--json", "--count", std::to_string(frames + 1), tracker.address()});
  EXPECT_TRUE(host.exited && host.exitCode == 0) << host.err;
  std::vector<std::string> lines = Lines(host.out);
  if (!lines.empty()) lines.erase(lines.begin());  // the CMD 0
  return lines;
}

class EachFault : public ::testing::TestWithParam<const char*> {};

TEST_P(EachFault, EndsTheConnectionAfterTheFramesBeforeIt) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start(
      {"serve", "--port", "0", "--fps", "200", "--fault", GetParam(), "--good-frames", "3"}));
  // No --count: without --reconnect the run ends once its only connection has ended.
  ProgramResult host = RunHost({"--json", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;

  std::vector<std::string> lines = Lines(host.out);
  ASSERT_EQ(lines.size(), 5u) << host.out;
  EXPECT_EQ(lines.front(), "{\"CMD\":0,\"CID\":1}");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), ReferenceFrames(3));
  EXPECT_EQ(lines.back(), "{\"CMD\":2,\"CID\":1}");
  EXPECT_TRUE(Contains(host.err, "events: 1 opened, 0 failed, 1 closed, 3 frames")) << host.err;
}

INSTANTIATE_TEST_SUITE_P(ZamuTracker, EachFault,
                         ::testing::Values("count-mismatch", "no-marker", "marker-in-samples",
                                           "cut-off"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ZamuHostFaults, ADrippingStreamGivesTheSameFrames) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--fps", "200", "--drip"}));
  ProgramResult host = RunHost({"--json", "--count", "4", tracker.address()});
  ASSERT_TRUE(host.exited) << host.err;
  EXPECT_EQ(host.exitCode, 0) << host.err;
  std::vector<std::string> lines = Lines(host.out);
  ASSERT_EQ(lines.size(), 4u) << host.out;
  EXPECT_EQ(lines.front(), "{\"CMD\":0,\"CID\":1}");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), ReferenceFrames(3));
}

}  // namespace
}  // namespace zamu
