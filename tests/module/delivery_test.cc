// Event delivery through the loaded xtra: idle notifications hand queued tracker events to the
// script's handler, one per notification, and the object survives a handler that drops it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// A VEV object whose events go to the handler onEvent of a script object; every event list
// delivered is kept (one reference) until the test ends.
class DeliveryTest : public XtraTest {
 protected:
  // Neither a connection nor the network thread is started here, so each test decides what gets
  // queued. ScriptObject and OnData are both set, because the first gives the object to call and
  // the second the handler's name.
  void SetUp() override {
    XtraTest::SetUp();
    object_ = NewObject();
    script_ = host_.Script("receiver");
    host_.SetHandler(script_, "onEvent", [this](const std::vector<HostValue>& args) {
      // A call with another number of arguments is not recorded, so it shows up as a missing event
      // in the tests that count events_.
      if (args.size() == 2) {
        // The list has to outlive the call that delivers it, since tests read it afterwards;
        // TearDown gives this reference back.
        host_.AddRef(args[1]);
        events_.push_back(args[1]);
      }
      return kEmptyValue;
    });
    ASSERT_EQ(host_.WriteProperty(object_, "ScriptObject", Shared(script_)), 0);
    ASSERT_EQ(host_.WriteProperty(object_, "OnData", host_.Symbol("onEvent")), 0);
  }

  // These releases go through host_, so they come before the base class's TearDown.
  void TearDown() override {
    for (HostValue event : events_) host_.Release(event);
    host_.Release(object_);
    host_.Release(script_);
    XtraTest::TearDown();
  }

  // Pumps idle notifications until `count` events have arrived.
  bool PumpUntil(size_t count) {
    // Pumping is part of the polled condition, so events that the network thread queues during the
    // wait are picked up too. The test is for at least count events; a test that needs an exact
    // number checks it separately.
    return WaitUntil([&] {
      host_.PumpIdle();
      return events_.size() >= count;
    });
  }

  // One CMD 1 event, queued at once: a refused connection attempt.
  void QueueFailedAttempt() {
    // The port object stays in scope during Open, and the attempt is refused before Open returns.
    // The event is therefore already queued when this helper ends, with no wait and no network
    // thread.
    RefusingLoopbackPort refusing;
    ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(refusing.address())}), "-1");
  }

  // Keys come back in list order, so a comparison also checks the order. A key that is not a
  // symbol turns into "?", which makes the comparison fail.
  std::vector<std::string> KeysOf(HostValue propList) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : host_.Entries(propList)) {
      keys.push_back(host_.SymbolNameOf(key).value_or("?"));
    }
    return keys;
  }

  void ExpectBlob(HostValue blob, const BlobSample& sample) {
    EXPECT_EQ(KeysOf(blob), (std::vector<std::string>{"id", "x", "y", "dx", "dy", "accel"}));
    EXPECT_EQ(host_.IntegerOf(*host_.Property(blob, "id")), sample.id);
    // The id is an integer and is checked on its own; these five must arrive as floats, and
    // FloatOf gives no value for one that did not.
    const std::pair<const char*, float> floats[] = {{"x", sample.x},
                                                    {"y", sample.y},
                                                    {"dx", sample.dx},
                                                    {"dy", sample.dy},
                                                    {"accel", sample.accel}};
    for (const auto& [key, expected] : floats) {
      std::optional<double> value = host_.FloatOf(*host_.Property(blob, key));
      ASSERT_TRUE(value.has_value()) << key;
      const double widened = static_cast<double>(expected);  // bit for bit, -0.0 included
      // Comparing with == would accept 0.0 where -0.0 was sent, as the two are equal in value;
      // their bytes differ.
      EXPECT_EQ(std::memcmp(&*value, &widened, sizeof widened), 0) << key << " " << *value;
    }
  }

  HostValue object_ = kEmptyValue;
  HostValue script_ = kEmptyValue;
  std::vector<HostValue> events_;
};

// Four events are expected from one connection: the opening (CMD 0), two frames (CMD 3) and the
// close (CMD 2), in that order.
TEST_F(DeliveryTest, AWholeStreamArrivesAsOpenedFramesAndClosed) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server.address())}), "0");
  ASSERT_NE(CallPrinted(object_, "reactor_run"), "-1");
  ASSERT_TRUE(server.WaitForConnections(1, kWaitDeadline));

  // The values sit at the edges of float: a negative id, a negative zero, the largest finite value
  // (3.4028235e38f) and the smallest subnormal (1e-45f). Rounding or going through text on the way
  // would likely change one of them.
  const std::vector<BlobSample> samples = {
      {7, 1.1f, -2.25f, 0.1f, 1e-7f, 3.4028235e38f},
      {-8, 0.0f, -0.0f, 1e-45f, 123456.789f, -1.5f},
  };
  ASSERT_TRUE(server.Send(0, EncodeFrame(samples)));
  // Sent byte by byte, the frame has to be put together from many small reads. It holds no blobs,
  // yet it must still arrive as an event with an empty VEV list.
  ASSERT_TRUE(server.SendBytewise(0, EncodeFrame({})));
  ASSERT_TRUE(server.Close(0));
  ASSERT_TRUE(PumpUntil(4));

  EXPECT_EQ(host_.Print(events_[0]), "[#CMD: 0, #CID: 1]");
  EXPECT_EQ(KeysOf(events_[1]), (std::vector<std::string>{"CMD", "CID", "VEV"}));
  EXPECT_EQ(host_.IntegerOf(*host_.Property(events_[1], "CMD")), 3);
  EXPECT_EQ(host_.IntegerOf(*host_.Property(events_[1], "CID")), 1);
  const std::vector<HostValue> blobs = host_.Elements(*host_.Property(events_[1], "VEV"));
  ASSERT_EQ(blobs.size(), 2u);
  ExpectBlob(blobs[0], samples[0]);
  ExpectBlob(blobs[1], samples[1]);
  EXPECT_EQ(host_.Print(events_[2]), "[#CMD: 3, #CID: 1, #VEV: []]");
  EXPECT_EQ(host_.Print(events_[3]), "[#CMD: 2, #CID: 1]");

  // Every call passed the script object and the list, and nothing more was queued.
  host_.PumpIdle(3);
  EXPECT_EQ(events_.size(), 4u);
  for (const stage::ScriptCall& call : host_.ScriptCalls()) {
    EXPECT_EQ(call.handlerName, "onEvent");
    EXPECT_EQ(call.argCount, 2);
  }
}

// reactor_run is not called here, so the opening event can only have been queued by Open itself.
TEST_F(DeliveryTest, OpenBeforeTheNetworkThreadQueuesTheOpeningAtOnce) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server.address())}), "0");
  EXPECT_EQ(host_.PumpIdle(), 1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(host_.Print(events_[0]), "[#CMD: 0, #CID: 1]");
}

// Two refused attempts surround one that succeeds. The refusals carry CID 0 and use up no number,
// so the connection opened after the first refusal still gets CID 1.
TEST_F(DeliveryTest, EachNotificationDeliversAtMostOneEventInQueueOrder) {
  host_.PumpIdle();  // empty queue: nothing is called
  EXPECT_TRUE(host_.ScriptCalls().empty());

  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  QueueFailedAttempt();
  ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server.address())}), "0");
  QueueFailedAttempt();
  for (size_t i = 1; i <= 3; ++i) {
    host_.PumpIdle();
    EXPECT_EQ(events_.size(), i);
  }
  // A fourth notification finds the queue empty and must not deliver anything again.
  host_.PumpIdle();
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(host_.Print(events_[0]), "[#CMD: 1, #CID: 0]");
  EXPECT_EQ(host_.Print(events_[1]), "[#CMD: 0, #CID: 1]");
  EXPECT_EQ(host_.Print(events_[2]), "[#CMD: 1, #CID: 0]");
}

// The cases share one object and run in order, each starting from the handler the one before left.
// The last case therefore has to switch back from gotIt to onEvent, and moving a case changes what
// the others prove.
TEST_F(DeliveryTest, TheHandlerIsChosenBySymbolOnly) {
  struct Case {
    const char* label;
    std::function<void()> choose;
    const char* handler;
  };
  const Case cases[] = {
      {"onData with a string changes nothing",
       [&] { CallPrinted(object_, "onData", {host_.String("other")}); }, "onEvent"},
      {"OnData written with an integer changes nothing",
       [&] { host_.WriteProperty(object_, "OnData", host_.Integer(3)); }, "onEvent"},
      {"SetAt of OnData",
       [&] {
         CallPrinted(object_, "SetAt", {host_.String("OnData"), host_.Symbol("gotIt")});
       },
       "gotIt"},
      {"onData with a symbol", [&] { CallPrinted(object_, "onData", {host_.Symbol("onEvent")}); },
       "onEvent"},
  };
  for (const Case& c : cases) {
    c.choose();
    QueueFailedAttempt();
    ASSERT_EQ(host_.PumpIdle(), 1);
    ASSERT_FALSE(host_.ScriptCalls().empty());
    // The check reads the host's record of calls instead of events_, because the script has no
    // handler set up under the name gotIt.
    EXPECT_EQ(host_.ScriptCalls().back().handlerName, c.handler) << c.label;
  }
}

// Two events are queued, but the object goes away during the first delivery, so the second is
// dropped with it and just one call is recorded.
TEST_F(DeliveryTest, AHandlerThatDropsTheLastReferenceDisposesTheObjectOnceAfterDelivery) {
  host_.SetHandler(script_, "onEvent", [this](const std::vector<HostValue>&) {
    host_.Release(object_);
    // Without this, TearDown would release the reference a second time.
    object_ = kEmptyValue;
    EXPECT_EQ(module_->LiveObjects(), 1u);  // still alive while the handler runs
    return host_.Integer(5);                // a result the delivery must still release
  });
  QueueFailedAttempt();
  QueueFailedAttempt();
  EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_EQ(host_.ScriptCalls().size(), 1u);
  EXPECT_EQ(host_.Subscriptions(), 0u);
  EXPECT_EQ(module_->LiveObjects(), 0u);
  EXPECT_EQ(module_->CanUnloadNow(), 0);
  EXPECT_EQ(host_.RefsOf(script_), 1);  // the object's reference went with it
  EXPECT_EQ(host_.PumpIdle(), 0);
}

// This test loads the module into a host of its own, because the fixture sets ScriptObject and
// OnData and both must stay unset here.
TEST(DeliveryWithoutHandlerTest, AnEventIsConsumedWithTheZeroSymbolAndTheEmptyValue) {
  stage::Host host;
  std::string error;
  auto module = stage::ModuleLibrary::Load(ZAMU_XTRA_PATH, host, &error);
  ASSERT_NE(module, nullptr) << error;
  // Taken after loading and before the object is made, so that the later comparison covers just
  // the object, its event and the call results.
  const size_t baseline = host.LiveValues();
  HostValue object = module->New();
  RefusingLoopbackPort refusing;
  HostValue result = kEmptyValue;
  ASSERT_EQ(host.CallMethod(object, "Open", {host.String(refusing.address())}, &result), 0);
  host.Release(result);

  EXPECT_EQ(host.PumpIdle(), 1);
  ASSERT_EQ(host.ScriptCalls().size(), 1u);
  EXPECT_EQ(host.ScriptCalls()[0].handler, 0u);
  EXPECT_EQ(host.ScriptCalls()[0].argCount, 2);
  host.PumpIdle();
  EXPECT_EQ(host.ScriptCalls().size(), 1u);  // consumed

  host.Release(object);
  EXPECT_EQ(host.LiveValues(), baseline);
  // The module is unloaded before the faults are counted, so a fault raised while unloading is
  // counted as well.
  module.reset();
  EXPECT_EQ(host.FaultCount(), 0u);
}

}  // namespace
}  // namespace zamu
