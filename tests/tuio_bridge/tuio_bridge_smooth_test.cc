// zamu-tracker tuio --smooth: each source's cursors through the filter stage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/tuio_bridge/tuio_bridge_harness.h"

namespace zamu {
namespace {

// A cursor at rest stays where it is, one that jumps is followed part of the way, and a
// cursor whose position is not a number is dropped and counted.
TEST(TuioBridgeSmooth, CursorsAreSmoothedAndBadPositionsDropped) {
  BridgeProcess bridge;
  // No time-out's empty frame between two bundles, however slow the machine.
  ASSERT_TRUE(bridge.Start({"--listen", "0", "--port", "0", "--smooth", "--timeout", "600", "-v"}));
  HostReader host;
  ASSERT_TRUE(host.Start(bridge.mappings()[0].frames));
  TuioSender sender;
  ASSERT_TRUE(sender.OpenUdp(bridge.mappings()[0].inputPort));
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // The bridge and zamu-host connect in their own time: bundles go until a frame shows.
  int32_t fseq = 1;
  std::vector<HostBlob> blobs;
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    sender.Send(CursorBundle(fseq++, {{1, 0.2f, 0.5f, 9, 9, 9}, {2, nan, 0.5f}}));
    seen = host.NextFrame(&blobs, std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(seen);
  ASSERT_EQ(IdsOf(blobs), std::vector<int>{1});
  EXPECT_FLOAT_EQ(blobs[0].x, 0.2f);
  EXPECT_EQ(blobs[0].dx, 0);  // the filtered velocity, not the sender's

  sender.Send(CursorBundle(fseq++, {{1, 0.8f, 0.5f}}));
  while (host.NextFrame(&blobs) && blobs.size() == 1 && blobs[0].x < 0.2 + 1e-6) {
  }
  ASSERT_EQ(blobs.size(), 1u);
  EXPECT_GT(blobs[0].x, 0.2);
  EXPECT_LT(blobs[0].x, 0.8);
  EXPECT_GT(blobs[0].dx, 0);
  const std::string log = bridge.Stop();
  EXPECT_NE(log.find("entities dropped (position not a number)"), std::string::npos) << log;
}

}  // namespace
}  // namespace zamu
