// zamu-tracker serve --fault: each kind sends good frames, then the bytes that make a receiver
// close the connection.
#include <gtest/gtest.h>

#include "tests/tools/loopback_client.h"
#include "tests/tools/stream_cutter.h"
#include "tests/tools/zamu_tracker_process.h"

namespace zamu {
namespace {

using Read = LoopbackClient::Read;
using State = StreamCutter::State;

struct FaultCase {
  const char* kind;
  int blobs;
  int goodFrames;
  State state;  // how the receiver's cutting ends
  Read end;     // kData: the receiver gave up; kEnd: the tracker closed the connection
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.kind << " with " << c.blobs << " blobs after " << c.goodFrames << " good frames";
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, SendsGoodFramesThenWhatMakesAReceiverClose) {
  const FaultCase c = GetParam();
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(
      tracker.Start({"serve", "--fault", c.kind, "--good-frames", std::to_string(c.goodFrames),
                     "--blobs", std::to_string(c.blobs), "--fps", "200"}));
  // The second client checks that the tracker goes on serving after a receiver closed.
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(tracker.port()));
    StreamCutter cutter;
    ASSERT_EQ(client.ReadFrames(&cutter, SIZE_MAX, kPatience), c.end);
    EXPECT_EQ(cutter.state(), c.state);
    ASSERT_EQ(cutter.frames().size(), static_cast<size_t>(c.goodFrames));
    for (const std::string& frame : cutter.frames()) {
      EXPECT_EQ(frame.size(), 8u + 24u * static_cast<size_t>(c.blobs));
    }
    if (c.end == Read::kEnd) {
      // Cut off: part of a frame, then the close; a receiver drops the unfinished frame.
      EXPECT_FALSE(cutter.pending().empty());
      EXPECT_LT(cutter.pending().size(), 8u + 24u * static_cast<size_t>(c.blobs));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTest,
    ::testing::Values(FaultCase{"count-mismatch", 3, 2, State::kSizeMismatch, Read::kData},
                      FaultCase{"count-mismatch", 0, 1, State::kSizeMismatch, Read::kData},
                      FaultCase{"count-mismatch", 255, 0, State::kSizeMismatch, Read::kData},
                      FaultCase{"no-marker", 3, 2, State::kOverflow, Read::kData},
                      FaultCase{"marker-in-samples", 3, 2, State::kSizeMismatch, Read::kData},
                      FaultCase{"marker-in-samples", 0, 2, State::kSizeMismatch, Read::kData},
                      FaultCase{"cut-off", 3, 2, State::kOpen, Read::kEnd},
                      FaultCase{"cut-off", 0, 0, State::kOpen, Read::kEnd}),
    [](const auto& info) {
      std::string name = std::string(info.param.kind) + "_" + std::to_string(info.param.blobs) +
                         "blobs_" + std::to_string(info.param.goodFrames) + "good";
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(ZamuTrackerFault, GoodFramesFollowAFaultThatDoesNotClose) {
  // A receiver that ignored the fault would see the stream go on with well-formed frames.
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--fault", "count-mismatch", "--good-frames", "1", "--blobs",
                             "2", "--fps", "200"}));
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(tracker.port()));
  std::string bytes;
  const size_t frame = 8 + 24 * 2, bad = 8 + 24 * 2;  // the bad frame says 3 but carries 2
  while (bytes.size() < frame + bad + 2 * frame) {
    ASSERT_EQ(client.Receive(&bytes, kPatience), Read::kData);
  }
  EXPECT_EQ(bytes[frame], 3) << "count byte of the bad frame";
  StreamCutter rest;
  rest.Feed(bytes.substr(frame + bad, 2 * frame));
  EXPECT_EQ(rest.state(), State::kOpen);
  EXPECT_EQ(rest.frames().size(), 2u);
}

}  // namespace
}  // namespace zamu
