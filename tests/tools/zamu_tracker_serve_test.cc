// zamu-tracker serve through its command line: synthetic streams, several clients, stopping.
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/tools/loopback_client.h"
#include "tests/tools/stream_cutter.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

using Read = LoopbackClient::Read;

// What a stream of synthetic frames must look like; failures name the frame.
void ExpectPlausibleBlobs(const std::vector<std::string>& frames, int blobs) {
  // `previous` holds the blobs of the frame before by id, and `gone` every id that has left so
  // far. The ASSERT macros return from this function only, so a caller carries on after a failure,
  // though the test is marked as failed.
  std::map<int32_t, BlobSample> previous;
  std::set<int32_t> gone;
  bool anyLeft = false, anyAppeared = false;
  for (size_t f = 0; f < frames.size(); ++f) {
    std::vector<BlobSample> samples = DecodeSamples(frames[f]);
    // Fewer blobs than asked for are fine, since a slot can be empty between one blob leaving and
    // the next appearing. With 0 blobs every frame must be empty.
    ASSERT_LE(samples.size(), static_cast<size_t>(blobs)) << "frame " << f;
    std::map<int32_t, BlobSample> current;
    for (const BlobSample& s : samples) {
      for (float v : {s.x, s.y, s.dx, s.dy, s.accel})
        ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
      ASSERT_TRUE(s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1) << "frame " << f;
      // emplace does not replace an existing entry; its `second` is false when the id is already
      // in this frame.
      ASSERT_TRUE(current.emplace(s.id, s).second) << "id " << s.id << " twice in frame " << f;
      // Ids are not used again: a replacement blob must come with a new one.
      ASSERT_EQ(gone.count(s.id), 0u) << "id " << s.id << " came back in frame " << f;
      auto before = previous.find(s.id);
      if (before != previous.end()) {
        // Smooth motion: a blob moves a small step between frames.
        EXPECT_LT(std::fabs(s.x - before->second.x), 0.01f) << "id " << s.id << " frame " << f;
        // Positions run from 0 to 1, so at 1000 frames a second this still allows a speed of
        // nearly 10 full widths a second.
        EXPECT_LT(std::fabs(s.y - before->second.y), 0.01f) << "id " << s.id << " frame " << f;
      } else if (f > 0) {
        // The blobs of frame 0 are new to `previous` as well, but they were there from the start
        // and do not count as appearing.
        anyAppeared = true;
      }
    }
    // Finds the ids that the new frame lacks. With 1, 2, 3 before and 2, 3, 4 now, id 1 goes into
    // `gone`, while id 4 has set anyAppeared above. This must run before `previous` is
    // overwritten.
    for (const auto& [id, sample] : previous) {
      if (current.count(id) == 0) {
        gone.insert(id);
        anyLeft = true;
      }
    }
    previous = std::move(current);
  }
  if (blobs > 0) {
    EXPECT_TRUE(anyLeft) << "no blob left during the stream";
    EXPECT_TRUE(anyAppeared) << "no blob appeared during the stream";
  }
}

struct ServeCase {
  int blobs;
  // At that rate 2000 frames are two seconds of stream. A count too small for a blob to leave
  // fails the anyLeft check rather than passing unnoticed.
  size_t frames;  // at 1000 fps; long enough for a first blob to leave and be replaced
};

// googletest finds this through the namespace of ServeCase, so the two must stay together.
void PrintTo(const ServeCase& c, std::ostream* os) {
  *os << c.blobs << " blobs, " << c.frames << " frames";
}

class ServeTest : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeTest, StreamsWellFormedFramesOfSmoothlyMovingBlobs) {
  const ServeCase c = GetParam();
  ZamuTrackerProcess tracker;
  // The longest case takes about 2 seconds at this rate, so a limit of 120 leaves a slow machine
  // ample time before the tracker ends the stream.
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--blobs", std::to_string(c.blobs), "--fps",
                             "1000", "--seconds", "120"}));
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(tracker.port()));
  StreamCutter cutter;
  ASSERT_EQ(client.ReadFrames(&cutter, c.frames, kPatience), Read::kData);
  ASSERT_EQ(cutter.state(), StreamCutter::State::kOpen);

  // A stream starts with every slot filled, ids counted from 1.
  std::vector<BlobSample> first = DecodeSamples(cutter.frames()[0]);
  // Must be an ASSERT, because the loop below indexes `first` up to c.blobs. With 0 blobs there is
  // still a first frame, just without samples.
  ASSERT_EQ(first.size(), static_cast<size_t>(c.blobs));
  for (int i = 0; i < c.blobs; ++i) EXPECT_EQ(first[i].id, i + 1);
  ExpectPlausibleBlobs(cutter.frames(), c.blobs);
}

INSTANTIATE_TEST_SUITE_P(BlobCounts, ServeTest,
                         ::testing::Values(ServeCase{0, 200}, ServeCase{3, 2000},
                                           ServeCase{255, 700}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so each case needs its own blob count.
                           return std::to_string(info.param.blobs) + "blobs";
                         });

TEST(ZamuTrackerServe, GivesEveryClientItsOwnStreamFromItsStart) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--blobs", "4", "--fps", "200"}));
  LoopbackClient a, b;
  ASSERT_TRUE(a.Connect(tracker.port()));
  StreamCutter cutA, cutB;
  // The first stream is ten frames along before the second client connects, so a shared stream
  // would show in the second one's first frame.
  ASSERT_EQ(a.ReadFrames(&cutA, 10, kPatience), Read::kData);
  ASSERT_TRUE(b.Connect(tracker.port()));
  // Both connections stream at once.
  ASSERT_EQ(b.ReadFrames(&cutB, 20, kPatience), Read::kData);
  // Reading the first client again shows that its stream lived through the arrival of the second.
  ASSERT_EQ(a.ReadFrames(&cutA, 30, kPatience), Read::kData);
  ASSERT_EQ(cutA.state(), StreamCutter::State::kOpen);
  ASSERT_EQ(cutB.state(), StreamCutter::State::kOpen);
  for (const StreamCutter* cut : {&cutA, &cutB}) {
    std::vector<BlobSample> first = DecodeSamples(cut->frames()[0]);
    ASSERT_EQ(first.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i].id, i + 1);
  }
  // Both first frames carry the ids 1 to 4, so the difference must lie in the rest of the samples.
  EXPECT_NE(cutA.frames()[0], cutB.frames()[0]) << "the second client got the first one's blobs";
}

TEST(ZamuTrackerServe, DripDeliversTheSameFramesByteByByte) {
  const std::vector<std::string> args = {"serve", "--blobs", "3", "--fps", "50"};
  // Two processes are needed, since two clients of one tracker would get different blobs and could
  // not be compared.
  ZamuTrackerProcess whole, drip;
  ASSERT_TRUE(whole.Start(args));
  std::vector<std::string> dripArgs = args;
  dripArgs.push_back("--drip");
  ASSERT_TRUE(drip.Start(dripArgs));
  LoopbackClient wholeClient, dripClient;
  ASSERT_TRUE(wholeClient.Connect(whole.port()));
  ASSERT_TRUE(dripClient.Connect(drip.port()));
  // With 3 blobs a frame has 8 + 24 * 3 = 80 bytes, so 12 frames are 960 bytes. The last check
  // wants them in more than 24 receives, a low bound because TCP may join small pieces.
  const size_t kFrames = 12;
  StreamCutter wholeCut, dripCut;
  ASSERT_EQ(dripClient.ReadFrames(&dripCut, kFrames, kPatience), Read::kData);
  ASSERT_EQ(wholeClient.ReadFrames(&wholeCut, kFrames, kPatience), Read::kData);
  ASSERT_EQ(dripCut.state(), StreamCutter::State::kOpen);
  // Both cutters may hold frames beyond the twelfth, and not equally many, so each list is cut to
  // the same length.
  std::vector<std::string> dripped(dripCut.frames().begin(), dripCut.frames().begin() + kFrames);
  std::vector<std::string> sent(wholeCut.frames().begin(), wholeCut.frames().begin() + kFrames);
  EXPECT_EQ(dripped, sent);
  // The bytes of a frame are spread over its interval, so frames come in many pieces.
  EXPECT_GT(dripClient.receives(), 2 * kFrames);
}

TEST(ZamuTrackerServe, ListensOnTheAddressGivenWithBind) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--bind", "127.0.0.2", "--fps", "100"}));
  // The host comes from the tracker's own "listening on" line; the connection below shows that the
  // line is true.
  EXPECT_EQ(tracker.host(), "127.0.0.2");
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(tracker.port(), "127.0.0.2"));
  StreamCutter cutter;
  EXPECT_EQ(client.ReadFrames(&cutter, 2, kPatience), Read::kData);
}

// Without --bind a server is on loopback alone (so Windows asks no firewall question): it says
// 127.0.0.1, and another loopback address of the machine finds nothing there, as every
// address would with 0.0.0.0.
TEST(ZamuTrackerServe, ServeAndReplayListenOnLoopbackUnlessToldOtherwise) {
  TempFile file("loopback.rec");
  // The replay needs a recording it can open; one frame with a single blob is enough.
  WriteFile(file.path(), RecordingBytes({{0, EncodeFrame({{1, 0.5f, 0.5f, 0, 0, 0}})}}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"serve"}, std::vector<std::string>{"replay", file.path()}}) {
    ZamuTrackerProcess tracker;
    ASSERT_TRUE(tracker.Start(args));
    EXPECT_EQ(tracker.host(), "127.0.0.1") << args[0];
    LoopbackClient elsewhere;
    EXPECT_FALSE(elsewhere.Connect(tracker.port(), "127.0.0.2")) << args[0];
    LoopbackClient client;
    EXPECT_TRUE(client.Connect(tracker.port())) << args[0];
  }
}

TEST(ZamuTrackerServe, StopsByItselfAfterSeconds) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--fps", "100", "--seconds", "0.5"}));
  // A client that comes before the end is let go then (on a busy machine it may come too late).
  LoopbackClient client;
  // If the connection fails, the test still checks the exit below.
  if (client.Connect(tracker.port())) {
    StreamCutter cutter;
    EXPECT_EQ(client.ReadFrames(&cutter, SIZE_MAX, kPatience), Read::kEnd);
  }
  int status = 0;
  // WaitExit also records that the tracker has ended, so the destructor does not send it a stop
  // signal.
  ASSERT_TRUE(tracker.WaitExit(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tracker.err();
}

// The parameter is the number of the signal to send.
class StopSignalTest : public ::testing::TestWithParam<int> {};

// Ctrl-C ends with 130 (128 + SIGINT) as shells expect; SIGTERM, a stop asked for, with 0.
TEST_P(StopSignalTest, EndsEveryConnectionAndExitsCleanly) {
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"serve", "--fps", "100"}));
  LoopbackClient a, b;
  ASSERT_TRUE(a.Connect(tracker.port()));
  ASSERT_TRUE(b.Connect(tracker.port()));
  StreamCutter cutA, cutB;
  // A frame read by each client shows that both connections are being served when the signal
  // comes.
  ASSERT_EQ(a.ReadFrames(&cutA, 1, kPatience), Read::kData);
  ASSERT_EQ(b.ReadFrames(&cutB, 1, kPatience), Read::kData);
  ASSERT_TRUE(tracker.Signal(GetParam()));
  // Frames already on their way may still arrive; what counts is that the stream then ends with a
  // close and not a timeout.
  EXPECT_EQ(a.ReadFrames(&cutA, SIZE_MAX, kPatience), Read::kEnd);
  EXPECT_EQ(b.ReadFrames(&cutB, SIZE_MAX, kPatience), Read::kEnd);
  int status = 0;
  ASSERT_TRUE(tracker.WaitExit(&status));
  // WIFEXITED is false for a process that the signal itself killed, so 130 must be a status the
  // tracker returned after handling SIGINT.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (GetParam() == SIGINT ? 130 : 0))
      << status << tracker.err();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
}  // namespace zamu
