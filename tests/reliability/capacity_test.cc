// How many connections one VEV object holds at once on Windows, where the reactor is the select
// reactor (the default one there registers at most 62 handles): at least a thousand, each
// delivering its frame, and the first one past the reactor's limit is refused and closed.
#include <gtest/gtest.h>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

constexpr int32_t kAtLeast = 1000;
constexpr int32_t kAttempts = 1100;  // past the reactor's 1024 handles

using Capacity = XtraSession;

TEST_F(Capacity, AThousandConnectionsDeliverAndTheFirstPastTheLimitIsRefused) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  int32_t held = 0;
  while (held < kAttempts && CallPrinted(object, "Open", {host_.String(server.address())}) == "0")
    ++held;
  EXPECT_GE(held, kAtLeast);
  ASSERT_LT(held, kAttempts) << "no limit reached";
  const int32_t refused = held + 1;  // opened, then closed when it could not register
  ASSERT_TRUE(server.WaitForConnections(refused, kDeadline));
  EXPECT_EQ(ReadInteger(object, "CIDcount"), held);

  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  // Connections are accepted in the order they were opened: connection i has CID i + 1.
  for (int32_t i = 0; i < held; ++i) ASSERT_TRUE(server.Send(i, TaggedFrame(i + 1, 0)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kCmdFrame) == static_cast<size_t>(held); }));
  for (int32_t cid = 1; cid <= held; ++cid) {
    const std::vector<DeliveredEvent> events = recorder.EventsOf(cid);
    ASSERT_EQ(Kinds(events), "0 3") << "CID " << cid;
    EXPECT_TRUE(IsTaggedFrame(events[1], cid, 0)) << "CID " << cid;
  }
  EXPECT_EQ(Kinds(recorder.EventsOf(refused)), "0 2");
  RecordProperty("connections_held", held);
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
