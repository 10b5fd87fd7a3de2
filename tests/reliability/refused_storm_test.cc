// A storm of connection attempts that are refused: each answers -1 and queues one CMD 1 with
// CID 0, no connection id is used up, and queued failures are freed by disposal as well as by
// delivery.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace reliability {
namespace {

constexpr int kAttempts = 300;

using RefusedStorm = XtraSession;

TEST_F(RefusedStorm, EveryRefusalIsOneCmd1AndUsesNoId) {
  // Two ports held, not listening: a port merely released could be taken by another program
  // of a busy machine (one that binds port 0) and then answer.
  RefusingLoopbackPort refusing, another;
  const std::string nobody = another.address();
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");

  for (int i = 0; i < kAttempts; ++i) {
    EXPECT_EQ(CallPrinted(object, "Open", {host_.String(i % 2 ? refusing.address() : nobody)}),
              "-1");
    if (i % 50 == 0) {
      EXPECT_EQ(ReadInteger(object, "CIDcount"), 0);
      host_.PumpIdle(10);
    }
  }
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kCmdOpened) == 1; }));
  EXPECT_EQ(recorder.CountOf(kCmdConnectFailed), static_cast<size_t>(kAttempts));
  EXPECT_EQ(recorder.EventsOf(0).size(), static_cast<size_t>(kAttempts));
  EXPECT_EQ(Kinds(recorder.EventsOf(1)), "0") << "the first good connection still gets CID 1";
  host_.Release(object);
}

TEST_F(RefusedStorm, UndeliveredFailuresBeyondTheReservedQueueAreFreedByDisposal) {
  RefusingLoopbackPort refusing;
  HostValue object = NewObject();
  for (int i = 0; i < 1100; ++i) {  // more than the 1024 records the queue reserves
    ASSERT_EQ(CallPrinted(object, "Open", {host_.String(refusing.address())}), "-1");
  }
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
