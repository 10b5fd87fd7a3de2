// A host that fails the module midway: a handler or a host service that throws, a host that
// refuses the reference delivery keeps. Whatever happens, the module leaves no host value, no
// event record and no object behind, and touches nothing that was freed.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/module/inprocess_fixture.h"
#include "tests/module/test_support.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/event_counts.h"

namespace zamu {
namespace {

const std::vector<BlobSample> kTwoSamples = {{4, 0.5f, -1.25f, 2.0f, 0.0f, 8.0f},
                                             {5, 0.25f, 1.0f, 0.0f, -3.0f, 0.5f}};

class HostFailureTest : public InProcessTest {
 protected:
  void SetUp() override {
    InProcessTest::SetUp();
    recordsBefore_ = LiveEventRecords();
  }
  void TearDown() override {
    host_.ThrowAtValueMade(0);
    InProcessTest::TearDown();  // the object goes, and with it what its connections hold
    EXPECT_EQ(LiveEventRecords(), recordsBefore_);
  }

  // Runs `step` with the host throwing at the first value it makes, then at the second, and so
  // on, until a run makes all its values. After every run the host holds what it held before.
  // Answers the runs.
  int ThrowAtEachValueIn(const std::function<void()>& step) {
    for (int n = 1; n < 1000; ++n) {
      host_.ThrowAtValueMade(n);
      step();
      const bool threw = !host_.ValueThrowPending();
      host_.ThrowAtValueMade(0);
      EXPECT_EQ(host_.LiveValues(), baselineValues_ + 2) << "throwing at value " << n;
      if (!threw) return n;
    }
    ADD_FAILURE() << "never ran without a throw";
    return 0;
  }

  long recordsBefore_ = 0;
};

TEST_F(HostFailureTest, HandlerThatThrowsLeavesNothingBehind) {
  bool throwing = true;
  host_.SetHandler(script_, "onEvent", [&](const std::vector<HostValue>& args) {
    if (throwing) throw std::runtime_error("the handler failed");
    delivered_.push_back(host_.Print(args[1]));
    return kEmptyValue;
  });
  PushShort(1, kCmdOpened);
  PushFrame(1, kTwoSamples);
  PushShort(1, kCmdClosed);
  EXPECT_EQ(host_.PumpIdle(2), 2);
  EXPECT_EQ(host_.LiveValues(), baselineValues_ + 2);  // the object and the script only
  throwing = false;
  EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_EQ(delivered_, std::vector<std::string>{"[#CMD: 2, #CID: 1]"});
}

TEST_F(HostFailureTest, HostThrowingWhileTheEventListIsMadeLeavesNothingBehind) {
  const int runs = ThrowAtEachValueIn([&] {
    PushFrame(2, kTwoSamples);
    host_.PumpIdle();
  });
  EXPECT_GT(runs, 10);               // every value of the list was a place to throw
  ASSERT_EQ(delivered_.size(), 1u);  // the one event made whole
  EXPECT_EQ(delivered_[0].substr(0, 38), "[#CMD: 3, #CID: 2, #VEV: [[#id: 4, #x:");
}

TEST_F(HostFailureTest, HostThrowingWhileAPropertyIsReadLeavesNothingBehind) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(connector()->OpenConnection(ACE_INET_Addr(server.port(), "127.0.0.1")), 0);
  }
  while (TrackerEvent* opened = connector()->PopEvent()) FreeEvent(opened);
  for (const char* property : {"ConnectionList", "IID", "interface", "DirectorCode"}) {
    SCOPED_TRACE(property);
    MoaError answer = 0;
    ThrowAtEachValueIn([&] {
      HostValue out = kEmptyValue;
      answer = host_.ReadProperty(object_, property, &out);
      if (answer == 0) host_.Release(out);
    });
    EXPECT_EQ(answer, 0);  // the last run, without a throw
    EXPECT_EQ(host_.LiveGuidValues(), 0u);
  }
}

// Delivery keeps the object alive through a reference it asks the host for. A host that
// refuses it, with a handler that drops the object, still gets a whole delivery.
TEST_F(HostFailureTest, HandlerDroppingTheObjectWithoutAKeptReference) {
  host_.SetHandler(script_, "onEvent", [&](const std::vector<HostValue>& args) {
    delivered_.push_back(host_.Print(args[1]));
    host_.Release(object_);  // the last reference: the object is disposed now
    object_ = kEmptyValue;
    return kEmptyValue;
  });
  PushFrame(2, kTwoSamples);
  host_.SetObjectQueryAnswer(kIID_IMoaMmXValue, stage::Host::QueryAnswer::kRefuse);
  EXPECT_EQ(host_.PumpIdle(), 1);
  host_.SetObjectQueryAnswer(kIID_IMoaMmXValue, stage::Host::QueryAnswer::kNormal);
  EXPECT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(host_.LiveObjects(), 0u);
  EXPECT_EQ(host_.LiveValues(), baselineValues_ + 1);  // the script only
}

}  // namespace
}  // namespace zamu
