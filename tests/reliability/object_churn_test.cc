// One hundred VEV objects made and disposed while their connections are open and frames keep
// arriving: disposal ends every network thread, closes every socket and frees every queued
// event, whatever state the object was in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

constexpr int kObjects = 100;
constexpr int kConnectionsEach = 2;

using ObjectChurn = XtraSession;

TEST_F(ObjectChurn, DisposalWithOpenConnectionsAndTrafficLeavesNothingBehind) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());

  // The newest connections get a frame every millisecond until the test ends; writes to
  // connections whose object is gone just fail.
  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    for (int32_t n = 0; !stop; ++n) {
      const size_t accepted = server.AcceptedCount();
      const size_t first = accepted > 2 * kConnectionsEach ? accepted - 2 * kConnectionsEach : 0;
      for (size_t i = first; i < accepted; ++i) server.Send(i, TaggedFrame(1, n));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  EventRecorder recorder(host_);
  size_t objectsThatSawFrames = 0;
  for (int i = 0; i < kObjects; ++i) {
    HostValue object = NewObject();
    recorder.Attach(object);
    recorder.Clear();
    for (int c = 0; c < kConnectionsEach; ++c) {
      ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0")
          << "object " << i;
    }
    // Some objects never start their thread: their frames wait in the sockets.
    if (i % 4 != 3) {
      ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
      // Every other running object waits for a frame, so disposal meets live traffic.
      if (i % 2 == 0) {
        ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kCmdFrame) > 0; })) << "object " << i;
      }
    }
    host_.PumpIdle(2);
    objectsThatSawFrames += recorder.CountOf(kCmdFrame) > 0 ? 1 : 0;
    host_.Release(object);  // events still queued, connections open, thread running
    EXPECT_EQ(module_->CanUnloadNow(), 0) << "object " << i << " outlived its last release";
  }
  stop = true;
  traffic.join();
  EXPECT_GE(objectsThatSawFrames, static_cast<size_t>(kObjects / 2));
  EXPECT_EQ(host_.Subscriptions(), 0u);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
