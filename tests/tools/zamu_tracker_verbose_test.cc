// zamu-tracker serve -v and replay -v: a stderr line for every client connected and gone, and
// for the fault sent to it.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <regex>

#include "tests/tools/loopback_client.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

using Read = LoopbackClient::Read;

// Stops the tracker and answers all it wrote on stderr.
std::string StopAndTakeLog(ZamuTrackerProcess& tracker) {
  int status = 0;
  EXPECT_TRUE(tracker.Signal(StopSignal()));
  EXPECT_TRUE(tracker.WaitExit(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == StatusAfterStop()) << status;
  return tracker.err();
}

bool Matches(const std::string& log, const std::string& pattern) {
  return std::regex_search(log, std::regex(pattern));
}

TEST(ZamuTrackerVerbose, ServeLogsTheClientAndTheFaultWithItsFrameAndBytes) {
  ZamuTrackerProcess tracker;
  // Frames of 3 blobs are 80 bytes: the fault takes the place of frame 3, at bytes 160 to 239.
  ASSERT_TRUE(tracker.Start({"serve", "-v", "--fault", "count-mismatch", "--good-frames", "2",
                             "--blobs", "3", "--fps", "200"}));
  {
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(tracker.port()));
    std::string bytes;
    while (bytes.size() < 240) ASSERT_EQ(client.Receive(&bytes, kPatience), Read::kData);
  }
  const std::string log = StopAndTakeLog(tracker);
  const std::string client = "zamu-tracker: client 127\\.0\\.0\\.1:[0-9]+";
  EXPECT_TRUE(Matches(log, client + " connected\n")) << log;
  EXPECT_TRUE(Matches(log, client + ": fault count-mismatch sent as frame 3, bytes 160-239\n"))
      << log;
  // Whether the server noticed the client leave before it was stopped depends on timing.
  EXPECT_TRUE(Matches(log, client +
                               " gone after [0-9]+ frames, [0-9]+ bytes sent: (the client left|"
                               "the server stopped)\n"))
      << log;
}

TEST(ZamuTrackerVerbose, ReplayLogsTheClientWhenTheRecordingIsOver) {
  TempFile file("two.rec");
  const std::string frame = EncodeFrame({{1, 0.5f, 0.5f, 0, 0, 0}});  // 32 bytes
  WriteFile(file.path(), RecordingBytes({{0, frame}, {1000, frame}}));
  ZamuTrackerProcess tracker;
  ASSERT_TRUE(tracker.Start({"replay", file.path(), "--verbose"}));
  {
    LoopbackClient client;
    ASSERT_TRUE(client.Connect(tracker.port()));
    std::string bytes;
    while (client.Receive(&bytes, kPatience) == Read::kData) {
    }
    EXPECT_EQ(bytes, frame + frame);
  }
  const std::string log = StopAndTakeLog(tracker);
  EXPECT_TRUE(Matches(log,
                      "client 127\\.0\\.0\\.1:[0-9]+ gone after 2 frames, 64 bytes sent: "
                      "the stream ended\n"))
      << log;
  EXPECT_FALSE(Matches(log, "fault")) << log;
}

}  // namespace
}  // namespace zamu
