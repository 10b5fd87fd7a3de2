// The tools' default ports, used when no port is given: serve and replay listen on 7000, the
// TUIO bridge takes TUIO on 3333 and serves its frames on 7000, zamu-host --view serves the page
// on 8080, the touch page is on 8090 with its frames on 7000. Users run their own trackers and
// web servers on exactly those ports, so these tests run in a network namespace of their own, and
// are skipped, saying why, where none can be made.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/tools/loopback_client.h"
#include "tests/tools/private_loopback.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

class DefaultPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnterPrivateLoopback(&why)) GTEST_SKIP() << why;
  }

  // Starts `zamu-tracker args...` and reads its first line.
  void StartTracker(const std::vector<std::string>& args, std::string* line) {
    ASSERT_TRUE(child_.Start(kZamuTracker, args));
    ASSERT_TRUE(child_.ReadLine(line, kPatience)) << child_.err();
  }

  // Stops it as Ctrl-C would; it must end cleanly.
  void StopTracker() {
    int status = 0;
    ASSERT_TRUE(child_.StopWith(SIGTERM, kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child_.err();
  }

  ChildProcess child_;
};

TEST_F(DefaultPorts, ServeListensOn7000) {
  std::string line;
  StartTracker({"serve", "--blobs", "1"}, &line);
  EXPECT_EQ(line, "listening on 127.0.0.1:7000");
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(7000));
  std::string bytes;
  EXPECT_EQ(client.Receive(&bytes, kPatience), LoopbackClient::Read::kData);
  StopTracker();
}

TEST_F(DefaultPorts, ReplayListensOn7000) {
  TempFile file("one.rec");
  const std::string frame = EncodeFrame({{1, 0.5f, 0.5f, 0, 0, 0}});
  WriteFile(file.path(), RecordingBytes({{0, frame}}));
  std::string line;
  StartTracker({"replay", file.path()}, &line);
  EXPECT_EQ(line, "listening on 127.0.0.1:7000");
  LoopbackClient client;
  ASSERT_TRUE(client.Connect(7000));
  std::string bytes;
  while (client.Receive(&bytes, kPatience) == LoopbackClient::Read::kData) {
  }
  EXPECT_EQ(bytes, frame);
  StopTracker();
}

TEST_F(DefaultPorts, TheBridgeTakesTuioOn3333AndServesFramesOn7000) {
  std::string line;
  StartTracker({"tuio"}, &line);
  EXPECT_EQ(line, "udp 127.0.0.1:3333 -> 127.0.0.1:7000");
  LoopbackClient client;
  EXPECT_TRUE(client.Connect(7000));
  StopTracker();
}

TEST_F(DefaultPorts, TheTouchPageIsOn8090AndItsFramesOn7000) {
  std::string page, frames;
  StartTracker({"touch"}, &page);
  ASSERT_TRUE(child_.ReadLine(&frames, kPatience)) << child_.err();
  EXPECT_EQ(page, "touch page: http://127.0.0.1:8090/");
  EXPECT_EQ(frames, "frames on 127.0.0.1:7000");
  LoopbackClient pageClient, framesClient;
  EXPECT_TRUE(pageClient.Connect(8090));
  EXPECT_TRUE(framesClient.Connect(7000));
  StopTracker();
}

#if defined(ZAMU_HOST_BINARY)
TEST_F(DefaultPorts, TheViewIsOn8080) {
  ProgramResult run =
      RunProgram(ZAMU_HOST_BINARY, {"--xtra", ZAMU_XTRA_PATH, "--view", "--count", "3"}, kPatience);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("zamu-host: the view is at http://127.0.0.1:8080/\n"), std::string::npos)
      << run.err;
}
#endif

}  // namespace
}  // namespace zamu
