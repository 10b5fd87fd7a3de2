// reactor_run called several times on one object: every call starts a thread, the frames of
// every connection are still delivered exactly once and in order, and disposal waits for every
// thread.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

constexpr int kConnections = 3;
constexpr int kRuns = 6;
constexpr int kFramesEach = 40;

using ReactorRunAgain = XtraSession;

TEST_F(ReactorRunAgain, SeveralThreadsDeliverEachFrameOnce) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  for (int c = 0; c < kConnections; ++c) {
    ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  }
  ASSERT_TRUE(server.WaitForConnections(kConnections, kDeadline));

  std::set<std::string> groups;
  for (int run = 0; run < kRuns; ++run) {
    const std::string group = CallPrinted(object, "reactor_run");
    EXPECT_NE(group, "-1");
    groups.insert(group);
    // Half of each stream goes out between the calls, the rest after them.
    for (int c = 0; c < kConnections; ++c) {
      for (int n = run * kFramesEach / (2 * kRuns); n < (run + 1) * kFramesEach / (2 * kRuns);
           ++n) {
        ASSERT_TRUE(server.Send(c, TaggedFrame(c + 1, n)));
      }
    }
    host_.PumpIdle(3);
  }
  EXPECT_EQ(groups.size(), static_cast<size_t>(kRuns)) << "each call starts its own thread";
  for (int c = 0; c < kConnections; ++c) {
    std::string rest;
    for (int n = kFramesEach / 2; n < kFramesEach; ++n) rest += TaggedFrame(c + 1, n);
    ASSERT_TRUE(server.SendRandomSplit(c, rest, c, 50));
    ASSERT_TRUE(server.Close(c));
  }

  const size_t total = kConnections * (kFramesEach + 2);
  ASSERT_TRUE(PumpUntil([&] { return recorder.events().size() >= total; }));
  for (int32_t cid = 1; cid <= kConnections; ++cid) {
    EXPECT_TRUE(IsTaggedStream(recorder.EventsOf(cid), cid, kFramesEach, true));
  }
  EXPECT_EQ(recorder.events().size(), total);
  host_.Release(object);  // returns only once every thread has ended
}

TEST_F(ReactorRunAgain, RunningBeforeAnyConnectionAndDisposingAtOnce) {
  HostValue object = NewObject();
  for (int run = 0; run < kRuns; ++run) EXPECT_NE(CallPrinted(object, "reactor_run"), "-1");
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
