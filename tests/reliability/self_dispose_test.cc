// A handler that drops the last reference to its own VEV object while the event is delivered:
// the delivery still releases everything it built, the object is disposed once, after it, and
// nothing is delivered any more.
#include <gtest/gtest.h>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace reliability {
namespace {

struct DisposeCase {
  const char* name;
  int32_t disposingCmd;  // the first event of this kind makes the handler drop the object
};

void PrintTo(const DisposeCase& c, std::ostream* out) { *out << c.name; }

class SelfDispose : public XtraSession, public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(SelfDispose, ObjectGoesAfterTheDeliveryThatDroppedIt) {
  ScriptedTrackerServer server;
  RefusingLoopbackPort refusing;
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);

  // Queued in this order: CMD 1 (refused), CMD 0 of CID 1 and 2, frames of CID 1, CMD 2 of
  // CID 1; more frames of CID 2 keep coming behind them.
  EXPECT_EQ(CallPrinted(object, "Open", {host_.String(refusing.address())}), "-1");
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_TRUE(server.WaitForConnections(2, kDeadline));
  ASSERT_TRUE(server.Send(0, TaggedFrame(1, 0) + TaggedFrame(1, 1)));
  ASSERT_TRUE(server.Close(0));
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  ASSERT_TRUE(WaitUntil([&] { return ReadInteger(object, "CIDcount") == 1; }));
  ASSERT_TRUE(server.Send(1, TaggedFrame(2, 0) + TaggedFrame(2, 1)));

  bool dropped = false;
  recorder.set_after_event([&](const DeliveredEvent& event) {
    if (dropped || event.cmd != GetParam().disposingCmd) return;
    dropped = true;
    // Inside the handler the object still answers; then its last reference goes.
    EXPECT_NE(ReadPrinted(object, "CIDcount"), "<error>");
    host_.Release(object);
  });
  ASSERT_TRUE(PumpUntil([&] { return dropped; }));

  const size_t delivered = recorder.events().size();
  EXPECT_EQ(module_->CanUnloadNow(), 0) << "the object outlived the delivery";
  EXPECT_EQ(host_.Subscriptions(), 0u);
  EXPECT_EQ(host_.PumpIdle(5), 0);
  EXPECT_EQ(recorder.events().size(), delivered);
}

INSTANTIATE_TEST_SUITE_P(Reliability, SelfDispose,
                         ::testing::Values(DisposeCase{"OnFailedAttempt", kCmdConnectFailed},
                                           DisposeCase{"OnOpened", kCmdOpened},
                                           DisposeCase{"OnFrame", kCmdFrame},
                                           DisposeCase{"OnClosed", kCmdClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
}  // namespace zamu
