// The process out of descriptors: `new` reports out of memory and leaves nothing behind, Open
// answers -1 with a single CMD 1, and the object already made goes on receiving.
#include <gtest/gtest.h>

#include "host/moa_types.h"
#include "tests/reliability/descriptors.h"
#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

using OutOfDescriptors = XtraSession;

TEST_F(OutOfDescriptors, NewAndOpenFailCleanlyAndTheObjectMadeGoesOn) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  // Each path runs once while descriptors are plenty: the sanitizers' type checks need a
  // descriptor or two the first time they meet a type.
  RefusingLoopbackPort refusing;
  HostValue first = NewObject();
  EXPECT_EQ(CallPrinted(first, "Open", {host_.String(refusing.address())}), "-1");
  host_.Release(first);

  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  ASSERT_TRUE(server.WaitForConnections(1, kDeadline));
  ASSERT_TRUE(PumpUntil([&] { return recorder.events().size() == 1; }));  // CMD 0

  const size_t blocks = host_.LiveBlocks();
  const int descriptors = OpenDescriptorCount();
  HeldDescriptors held;
  // A new object's reactor needs three descriptors: none, one or two free all fail.
  for (size_t spare = 0; spare < 3; ++spare) {
    SCOPED_TRACE(::testing::Message() << spare << " descriptors free");
    ASSERT_TRUE(held.FillAllBut(spare));
    MoaError error = 0;
    HostValue failed = module_->New(&error);
    EXPECT_EQ(error, kErrOutOfMemory);
    EXPECT_EQ(host_.KindOf(failed), stage::ValueKind::kVoid);
    host_.Release(failed);
    EXPECT_EQ(host_.LiveBlocks(), blocks);
    EXPECT_EQ(host_.Subscriptions(), 1u) << "only the object made before";
    held.Release();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }

  ASSERT_TRUE(held.FillAllBut(0));
  EXPECT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "-1");
  ASSERT_TRUE(server.Send(0, TaggedFrame(1, 0)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.events().size() == 3; }));
  EXPECT_EQ(recorder.CountOf(kCmdConnectFailed), 1u);
  EXPECT_EQ(recorder.EventsOf(0).size(), 1u);
  EXPECT_TRUE(IsTaggedStream(recorder.EventsOf(1), 1, 1, false));
  EXPECT_EQ(ReadInteger(object, "CIDcount"), 1);
  held.Release();

  // With descriptors back, both work again.
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_TRUE(PumpUntil([&] { return recorder.EventsOf(2).size() == 1; }));
  HostValue another = NewObject();
  host_.Release(another);
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
