// zamu-tracker relay between test trackers and zamu-host --json: placement and ids across
// trackers, smoothing, prediction, and trackers that close, break a frame, go silent or send
// positions that are not numbers.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tuio_bridge/tuio_bridge_harness.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

const std::string kZamuTracker = ZAMU_TRACKER_BINARY;

using Blobs = std::vector<HostBlob>;

class RelayProcess {
 public:
  ~RelayProcess() {
    if (running_) Stop();
  }

  // Starts `zamu-tracker relay args... --port 0 -v` and reads its "listening on" line.
  ::testing::AssertionResult Start(std::vector<std::string> args) {
    args.insert(args.begin(), "relay");
    args.insert(args.end(), {"--port", "0", "-v"});
    if (!child_.Start(kZamuTracker, args)) return ::testing::AssertionFailure() << "spawn failed";
    running_ = true;
    std::string line;
    const std::string prefix = "listening on ";
    if (!child_.ReadLine(&line, kPatience) || line.rfind(prefix, 0) != 0) {
      return ::testing::AssertionFailure() << "no port line: '" << line << "' " << child_.err();
    }
    address_ = line.substr(prefix.size());
    return ::testing::AssertionSuccess();
  }

  // Stops it as Ctrl-C would; it must exit cleanly. Answers its stderr (the -v log and totals).
  std::string Stop() {
    running_ = false;
    int status = 0;
    if (!child_.StopWith(SIGTERM, kPatience, &status)) {
      ADD_FAILURE() << "zamu-tracker relay did not stop on SIGTERM";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "zamu-tracker relay ended with wait status " << status << ": "
                    << child_.err();
    }
    return child_.err();
  }

  const std::string& address() const { return address_; }

 private:
  ChildProcess child_;
  bool running_ = false;
  std::string address_;
};

// For SendUntil: the connection accepted last, whichever that is.
constexpr size_t kLatest = static_cast<size_t>(-1);

// Sends `frame` on a tracker's connection until zamu-host shows a frame that `want` accepts:
// the relay and zamu-host connect in their own time, and frames sent before are not seen.
::testing::AssertionResult SendUntil(ScriptedTrackerServer* tracker, size_t connection,
                                     const std::string& frame, HostReader* host,
                                     const std::function<bool(const Blobs&)>& want,
                                     Blobs* seen = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  Blobs blobs;
  while (std::chrono::steady_clock::now() < deadline) {
    const size_t to = connection == kLatest ? tracker->AcceptedCount() - 1 : connection;
    if (!tracker->Send(to, frame) && connection != kLatest) {
      return ::testing::AssertionFailure() << "send failed";
    }
    while (host->NextFrame(&blobs, std::chrono::milliseconds(100))) {
      if (want(blobs)) {
        if (seen != nullptr) *seen = blobs;
        return ::testing::AssertionSuccess();
      }
    }
  }
  return ::testing::AssertionFailure() << "zamu-host never showed the frame wanted";
}

// The first frame zamu-host shows that `want` accepts, with nothing more sent: frames a
// SendUntil sent more than once may still come before it. `never`, when given, must hold for
// none of the frames before it.
Blobs FirstFrameWhere(HostReader* host, const std::function<bool(const Blobs&)>& want,
                      const std::function<bool(const Blobs&)>& never = nullptr) {
  Blobs blobs;
  while (host->NextFrame(&blobs)) {
    if (want(blobs)) return blobs;
    if (never && never(blobs)) ADD_FAILURE() << "a frame that must not come";
  }
  ADD_FAILURE() << "no such frame";
  return {};
}

const HostBlob* Find(const Blobs& blobs, double x) {
  for (const HostBlob& b : blobs) {
    if (std::fabs(b.x - x) < 1e-6) return &b;
  }
  return nullptr;
}

// Two trackers, both relayed, each on its connection 0, and zamu-host on the relay.
struct TwoTrackers {
  ScriptedTrackerServer a, b;
  RelayProcess relay;
  HostReader host;

  // `options` may name the trackers as A and B ("--place", "A=0,0,0.5,1"). Unless they set
  // --timeout, a tracker that sends nothing for a while (one the test does not use yet, on a
  // slow machine) stays connected.
  ::testing::AssertionResult Start(std::vector<std::string> options) {
    if (!a.ok() || !b.ok()) return ::testing::AssertionFailure() << "no test trackers";
    if (std::find(options.begin(), options.end(), "--timeout") == options.end()) {
      options.insert(options.end(), {"--timeout", "600"});
    }
    for (std::string& option : options) {
      if (option.rfind("A=", 0) == 0) option = a.address() + option.substr(1);
      if (option.rfind("B=", 0) == 0) option = b.address() + option.substr(1);
    }
    options.insert(options.begin(), {a.address(), b.address()});
    auto started = relay.Start(options);
    if (!started) return started;
    if (!a.WaitForConnections(1, kPatience) || !b.WaitForConnections(1, kPatience)) {
      return ::testing::AssertionFailure() << "the relay did not connect to both trackers";
    }
    return host.Start(relay.address());
  }
};

// A sees its blob 5 in the middle of its square, B its own blob 5 likewise: side by side they
// land at x 0.25 and 0.75, with ids of their own that stay while the blobs do.
TEST(TrackerRelay, PlacesTwoTrackersSideBySideWithIdsOfTheirOwn) {
  TwoTrackers t;
  ASSERT_TRUE(t.Start({"--place", "A=0,0,0.5,1", "--place", "B=0.5,0,1,1"}));
  const std::string middle = EncodeFrame({{5, 0.5f, 0.5f, 1, 2, 4}});
  Blobs first;
  ASSERT_TRUE(SendUntil(&t.a, 0, middle, &t.host, [](const Blobs& b) { return b.size() == 1; }));
  ASSERT_TRUE(SendUntil(
      &t.b, 0, middle, &t.host, [](const Blobs& b) { return b.size() == 2; }, &first));
  const HostBlob* left = Find(first, 0.25);
  const HostBlob* right = Find(first, 0.75);
  ASSERT_TRUE(left != nullptr && right != nullptr);
  EXPECT_NE(left->id, right->id);
  EXPECT_DOUBLE_EQ(left->y, 0.5);
  EXPECT_DOUBLE_EQ(left->dx, 0.5);  // the square is half as wide: so is the velocity in x
  EXPECT_DOUBLE_EQ(left->dy, 2);
  EXPECT_NEAR(left->accel, 4 * std::hypot(0.5, 2) / std::hypot(1, 2), 1e-6);

  // Both go on with a second blob each; the first ones keep their ids.
  const std::string two = EncodeFrame({{5, 0.5f, 0.5f, 0, 0, 0}, {6, 0, 0, 0, 0, 0}});
  ASSERT_TRUE(t.a.Send(0, two));
  Blobs later;
  ASSERT_TRUE(SendUntil(
      &t.b, 0, two, &t.host, [](const Blobs& b) { return b.size() == 4; }, &later));
  EXPECT_EQ(Find(later, 0.25)->id, left->id);
  EXPECT_EQ(Find(later, 0.75)->id, right->id);
  std::vector<int> ids = IdsOf(later);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id twice";
  ASSERT_TRUE(Find(later, 0.5) != nullptr);  // B's blob 6 at its square's corner
  EXPECT_DOUBLE_EQ(Find(later, 0.5)->y, 0);
}

// A tracker that closes leaves the output in the very next frame; the relay connects again and
// its blobs come back, as new blobs.
TEST(TrackerRelay, ATrackerThatClosesLeavesAtOnceAndIsConnectedAgain) {
  TwoTrackers t;
  ASSERT_TRUE(t.Start({}));
  ASSERT_TRUE(SendUntil(&t.a, 0, EncodeFrame({{1, 0.1f, 0.1f, 0, 0, 0}}), &t.host,
                        [](const Blobs& b) { return b.size() == 1; }));
  Blobs both;
  ASSERT_TRUE(SendUntil(
      &t.b, 0, EncodeFrame({{1, 0.9f, 0.9f, 0, 0, 0}}), &t.host,
      [](const Blobs& b) { return b.size() == 2; }, &both));
  const int idOfA = Find(both, 0.1)->id;

  ASSERT_TRUE(t.a.Close(0));
  const Blobs after = FirstFrameWhere(&t.host, [](const Blobs& b) { return b.size() == 1; });
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FLOAT_EQ(after[0].x, 0.9f);

  ASSERT_TRUE(t.a.WaitForConnections(2, kPatience)) << "the relay did not connect again";
  Blobs back;
  ASSERT_TRUE(SendUntil(
      &t.a, 1, EncodeFrame({{1, 0.1f, 0.1f, 0, 0, 0}}), &t.host,
      [](const Blobs& b) { return b.size() == 2; }, &back));
  EXPECT_NE(Find(back, 0.1)->id, idOfA);
  const std::string log = t.relay.Stop();
  EXPECT_NE(log.find(t.a.address() + ": 2 connections"), std::string::npos) << log;
}

// A frame the module would refuse closes that tracker's connection as the module would; nothing
// of it reaches the output, the tracker's blobs leave, and it is connected to again.
TEST(TrackerRelay, ABrokenFrameClosesItsTrackerAndIsNeverPassedOn) {
  const struct {
    const char* name;
    std::string bytes;
  } faults[] = {
      {"count one more than its samples",
       EncodeRawFrame(2, EncodeSample({7, 0.7f, 0.7f, 0, 0, 0}))},
      {"no end marker within 8192 bytes", std::string(8193, '\x55')},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    TwoTrackers t;
    ASSERT_TRUE(t.Start({}));
    ASSERT_TRUE(SendUntil(&t.a, 0, EncodeFrame({{1, 0.1f, 0.1f, 0, 0, 0}}), &t.host,
                          [](const Blobs& b) { return b.size() == 1; }));
    ASSERT_TRUE(t.a.Send(0, fault.bytes));
    ASSERT_TRUE(t.a.WaitForPeerClose(0, kPatience)) << "the relay kept the connection";
    FirstFrameWhere(
        &t.host, [](const Blobs& b) { return b.empty(); },
        [](const Blobs& b) { return b.size() != 1 || b[0].id != 1; });
    ASSERT_TRUE(t.a.WaitForConnections(2, kPatience));
    Blobs back;
    ASSERT_TRUE(SendUntil(
        &t.a, 1, EncodeFrame({{2, 0.2f, 0.2f, 0, 0, 0}}), &t.host,
        [](const Blobs& b) { return b.size() == 1 && b[0].id == 2; }, &back));
    const std::string log = t.relay.Stop();
    EXPECT_NE(log.find(t.a.address() + ": 2 connections"), std::string::npos) << log;
    EXPECT_NE(log.find("1 broken"), std::string::npos) << log;
  }
}

// A tracker that stays connected but sends nothing leaves the output after --timeout and is
// connected to again.
TEST(TrackerRelay, ASilentTrackerLeavesAndIsConnectedAgain) {
  TwoTrackers t;
  ASSERT_TRUE(t.Start({"--timeout", "0.3"}));
  // B is silent from the start: the relay drops it and tries again, over and over.
  ASSERT_TRUE(t.b.WaitForConnections(2, kPatience));
  ASSERT_TRUE(SendUntil(&t.a, kLatest, EncodeFrame({{1, 0.1f, 0.1f, 0, 0, 0}}), &t.host,
                        [](const Blobs& b) { return b.size() == 1; }));
  // Now A too falls silent: its blob goes.
  Blobs blobs;
  bool gone = false;
  while (!gone && t.host.NextFrame(&blobs)) gone = blobs.empty();
  EXPECT_TRUE(gone);
  const size_t before = t.a.AcceptedCount();
  EXPECT_TRUE(t.a.WaitForConnections(before + 1, kPatience));
  const std::string log = t.relay.Stop();
  EXPECT_TRUE(std::regex_search(
      log, std::regex(t.a.address() +
                      ": [0-9]+ connections, [0-9]+ frames, 0 broken, [1-9][0-9]* silent")))
      << log;
}

// Positions that are not numbers are dropped and counted, never filtered: the other blobs of
// the frame go on, smoothed.
TEST(TrackerRelay, PositionsThatAreNotNumbersAreDroppedAndCounted) {
  TwoTrackers t;
  ASSERT_TRUE(t.Start({"--smooth"}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Blobs seen;
  ASSERT_TRUE(SendUntil(
      &t.a, 0,
      EncodeFrame({{1, 0.2f, 0.5f, 0, 0, 0}, {2, nan, 0.5f, 0, 0, 0}, {3, 0.5f, inf, 0, 0, 0}}),
      &t.host, [](const Blobs& b) { return b.size() == 1; }, &seen));
  EXPECT_EQ(seen[0].id, 1);
  EXPECT_FLOAT_EQ(seen[0].x, 0.2f);
  const std::string log = t.relay.Stop();
  EXPECT_TRUE(std::regex_search(log, std::regex(", [1-9][0-9]* samples dropped \\(not finite\\)")))
      << log;
  EXPECT_NE(log.find("whose position is not a finite number"), std::string::npos) << log;
}

// Smoothed, a blob that jumps is followed part of the way, and moves on the velocity it
// is given; without --smooth, --predict moves it ahead on the tracker's own velocity.
TEST(TrackerRelay, SmoothsAndPredicts) {
  {
    TwoTrackers t;
    ASSERT_TRUE(t.Start({"--smooth"}));
    const std::string rest = EncodeFrame({{4, 0.2f, 0.5f, 0, 0, 0}});
    ASSERT_TRUE(SendUntil(&t.a, 0, rest, &t.host, [](const Blobs& b) { return b.size() == 1; }));
    ASSERT_TRUE(t.a.Send(0, EncodeFrame({{4, 0.8f, 0.5f, 0, 0, 0}})));
    const Blobs jumped = FirstFrameWhere(
        &t.host, [](const Blobs& b) { return b.size() == 1 && b[0].x > 0.2 + 1e-6; });
    ASSERT_EQ(jumped.size(), 1u);
    EXPECT_GT(jumped[0].x, 0.2);
    EXPECT_LT(jumped[0].x, 0.8);
    EXPECT_GT(jumped[0].dx, 0);
    EXPECT_FLOAT_EQ(jumped[0].y, 0.5f);
  }
  {
    TwoTrackers t;
    ASSERT_TRUE(t.Start({"--predict", "100"}));
    Blobs ahead;
    ASSERT_TRUE(SendUntil(
        &t.a, 0, EncodeFrame({{4, 0.2f, 0.5f, 1, -1, 0}, {5, 0.95f, 0.5f, 1, 0, 0}}), &t.host,
        [](const Blobs& b) { return b.size() == 2; }, &ahead));
    EXPECT_FLOAT_EQ(ahead[0].x, 0.3f);
    EXPECT_FLOAT_EQ(ahead[0].y, 0.4f);
    EXPECT_EQ(ahead[0].dx, 1);
    EXPECT_EQ(ahead[1].x, 1);  // clamped to the square
  }
}

}  // namespace
}  // namespace zamu
