// zamu-host --changes through its command line: a tracker's frames as blob changes, in text
// and as JSON.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/json_reader.h"
#include "tests/zamu_host/zamu_host_process.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// Three frames and the close: 7 and 8 appear, 7 moves, 8 stays, then 8 goes and 9 comes.
std::string RunWithChanges(const std::vector<std::string>& options, std::string* address) {
  ScriptedTrackerServer tracker;
  EXPECT_TRUE(tracker.ok());
  *address = tracker.address();
  std::vector<std::string> args = {"--xtra", kXtra, "--changes"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(tracker.address());
  ChildProcess host;
  EXPECT_TRUE(host.Start(kZamuHost, args));
  EXPECT_TRUE(tracker.WaitForConnections(1, kPatience));
  EXPECT_TRUE(
      tracker.Send(0, EncodeFrame({{7, 0.5f, 0.25f, 0, 0, 0}, {8, 0.1f, 0.1f, 0, 0, 0}}) +
                          EncodeFrame({{7, 0.6f, 0.25f, 0, 0, 0}, {8, 0.1f, 0.1f, 0, 0, 0}}) +
                          EncodeFrame({{7, 0.6f, 0.25f, 0, 0, 0}, {9, 0.9f, 0.9f, 1, 2, 3}})));
  EXPECT_TRUE(tracker.Close(0));
  int status = 0;
  EXPECT_TRUE(host.WaitExit(kPatience, &status)) << host.err();  // no connection left: it ends
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << host.err();
  return host.out();
}

// Each line starts with its time in seconds since the run began, in order: answers the lines
// without it.
std::string Untimed(const std::string& out) {
  const std::regex timed(R"( *(\d+\.\d{3}) (CID .*))");
  std::string untimed;
  double last = 0;
  for (const std::string& line : Lines(out)) {
    std::smatch parts;
    if (!std::regex_match(line, parts, timed)) {
      ADD_FAILURE() << "no time: " << line;
      continue;
    }
    double seconds = std::stod(parts[1]);
    EXPECT_GE(seconds, last) << line;
    last = seconds;
    untimed += parts[2].str() + "\n";
  }
  return untimed;
}

TEST(ZamuHostChanges, OneLinePerBlobThatAppearsMovesOrGoes) {
  std::string address;
  std::string out = Untimed(RunWithChanges({}, &address));
  EXPECT_EQ(out, "CID 1 open " + address +
                     "\n"
                     "CID 1 add 7 at 0.5000 0.2500 v 0.0000 0.0000\n"
                     "CID 1 add 8 at 0.1000 0.1000 v 0.0000 0.0000\n"
                     "CID 1 move 7 to 0.6000 0.2500 v 0.0000 0.0000\n"
                     "CID 1 add 9 at 0.9000 0.9000 v 1.0000 2.0000\n"
                     "CID 1 del 8\n"
                     "CID 1 del 7\n"
                     "CID 1 del 9\n"
                     "CID 1 close\n");
}

TEST(ZamuHostChanges, JsonObjectsWithEveryField) {
  std::string address;
  std::vector<std::string> lines = Lines(RunWithChanges({"--json"}, &address));
  ASSERT_EQ(lines.size(), 9u);
  // Each ends with its time, in order; the rest is compared without it.
  const std::regex timed(R"((\{.*),"time":(\d+\.\d{6})\})");
  double last = 0;
  for (std::string& line : lines) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, timed)) << line;
    EXPECT_GE(std::stod(parts[2]), last) << line;
    last = std::stod(parts[2]);
    line = parts[1].str() + "}";
  }
  EXPECT_EQ(lines[0], "{\"CID\":1,\"change\":\"open\",\"address\":\"" + address + "\"}");
  EXPECT_EQ(lines[4],
            "{\"CID\":1,\"change\":\"add\",\"id\":9,\"x\":0.9,\"y\":0.9,\"dx\":1,\"dy\":2,"
            "\"accel\":3}");
  EXPECT_EQ(lines[5], "{\"CID\":1,\"change\":\"del\",\"id\":8}");
  EXPECT_EQ(lines[8], "{\"CID\":1,\"change\":\"close\"}");
  for (const std::string& line : lines) {
    Json parsed;
    EXPECT_TRUE(ParseJson(line, &parsed)) << line;
  }
}

}  // namespace
}  // namespace zamu
