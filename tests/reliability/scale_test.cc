// A host that already has FD_SETSIZE descriptors open: every descriptor the module then opens
// is numbered past what a select-based reactor can watch. Hundreds of connections on one
// object with two network threads, and hundreds of objects, each still deliver every frame.
#include <gtest/gtest.h>
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/reliability/descriptors.h"
#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

class ManyDescriptors : public XtraSession {
 protected:
  // Holds every free descriptor below FD_SETSIZE, with room left for `more` past it. False (and
  // the test is skipped) when the hard limit is too low. The test server is made first: it
  // watches its listening socket with select.
  bool OpenPastSelectLimit(rlim_t more) {
    const rlim_t wanted = FD_SETSIZE + more;
    if (RaiseDescriptorLimit(wanted) < wanted) return false;
    return held_.FillBelow(FD_SETSIZE);
  }

  HeldDescriptors held_;
};

constexpr int32_t kConnections = 300;
constexpr int32_t kFramesEach = 10;

// Releases a host value when the test leaves its scope, on a failed assertion too, so that a
// failure is reported as itself and not also as values and module objects left alive.
class ReleasedAtExit {
 public:
  ReleasedAtExit(stage::Host& host, HostValue value) : host_(host), value_(value) {}
  ~ReleasedAtExit() { host_.Release(value_); }
  ReleasedAtExit(const ReleasedAtExit&) = delete;
  ReleasedAtExit& operator=(const ReleasedAtExit&) = delete;
  HostValue get() const { return value_; }

 private:
  stage::Host& host_;
  HostValue value_;
};

TEST_F(ManyDescriptors, HundredsOfConnectionsOnTwoNetworkThreadsDeliverEveryFrameOnce) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  if (!OpenPastSelectLimit(4 * kConnections)) {
    GTEST_SKIP() << "the hard descriptor limit is below " << FD_SETSIZE + 4 * kConnections;
  }
  EventRecorder recorder(host_);
  // Released first: both threads joined and every connection closed before the recorder goes.
  const ReleasedAtExit held(host_, NewObject());
  const HostValue object = held.get();
  recorder.Attach(object);
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  for (int32_t i = 0; i < kConnections; ++i) {
    ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0")
        << "connection " << i;
  }
  ASSERT_TRUE(server.WaitForConnections(kConnections, kDeadline));
  EXPECT_EQ(ReadInteger(object, "CIDcount"), kConnections);

  // Frame by frame across every connection, so both threads always have handlers ready.
  for (int32_t n = 0; n < kFramesEach; ++n) {
    for (int32_t i = 0; i < kConnections; ++i) {
      ASSERT_TRUE(server.Send(i, TaggedFrame(i + 1, n)));
    }
  }
  // A loaded machine may deliver slowly; only a wait in which nothing at all arrives ends it.
  const size_t total = kConnections * (kFramesEach + 1);
  for (size_t seen = 0; recorder.events().size() < total;) {
    seen = recorder.events().size();
    if (!PumpUntil([&] { return recorder.events().size() > seen; })) break;
  }
  EXPECT_EQ(recorder.events().size(), total);
  for (int32_t cid = 1; cid <= kConnections; ++cid) {
    EXPECT_TRUE(IsTaggedStream(recorder.EventsOf(cid), cid, kFramesEach, false));
  }
}

// The frames one object received on its single connection: CMD 0, then frames numbered
// without a gap from wherever the stream was when the connection was accepted.
::testing::AssertionResult IsUnbrokenStream(const std::vector<DeliveredEvent>& events) {
  if (events.empty() || events[0].cmd != kCmdOpened || events[0].cid != 1) {
    return ::testing::AssertionFailure() << "no CMD 0 first";
  }
  for (size_t i = 1; i < events.size(); ++i) {
    const int32_t n = events[i].blobs.empty() ? -1 : events[i].blobs[0].id - 10000;
    if (!IsTaggedFrame(events[i], 1, n)) return ::testing::AssertionFailure() << "event " << i;
    if (i > 1 && n != events[i - 1].blobs[0].id - 10000 + 1) {
      return ::testing::AssertionFailure() << "frame " << n << " after a gap, event " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

constexpr int kObjects = 200;

TEST_F(ManyDescriptors, HundredsOfStreamingObjectsDisposedInRandomOrder) {
  // Each object: its reactor's three descriptors, its connection and the server's end.
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  if (!OpenPastSelectLimit(6 * kObjects)) {
    GTEST_SKIP() << "the hard descriptor limit is below " << FD_SETSIZE + 6 * kObjects;
  }
  // Every accepted connection gets the same numbered frame every 10 ms; writes to a
  // connection whose object is gone just fail.
  std::atomic<bool> stop{false};
  std::thread traffic([&] {
    for (int32_t n = 0; !stop; ++n) {
      const std::string frame = TaggedFrame(1, n);
      for (size_t i = 0; i < server.AcceptedCount(); ++i) server.Send(i, frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  std::vector<std::unique_ptr<EventRecorder>> recorders;
  std::vector<HostValue> objects;
  for (int i = 0; i < kObjects; ++i) {
    recorders.push_back(std::make_unique<EventRecorder>(host_));
    objects.push_back(NewObject());
    recorders.back()->Attach(objects.back());
    ASSERT_EQ(CallPrinted(objects.back(), "Open", {host_.String(server.address())}), "0") << i;
    ASSERT_NE(CallPrinted(objects.back(), "reactor_run"), "-1") << i;
  }
  EXPECT_TRUE(PumpUntil([&] {
    return std::all_of(recorders.begin(), recorders.end(),
                       [](const auto& r) { return r->CountOf(kCmdFrame) > 0; });
  })) << "every object streaming";

  std::vector<int> order(kObjects);
  for (int i = 0; i < kObjects; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(20261218));
  for (int k = 0; k < kObjects; ++k) {
    host_.Release(objects[order[k]]);    // thread running, frames arriving, events queued
    if (k % 20 == 0) host_.PumpIdle(1);  // the others go on delivering
  }
  stop = true;
  traffic.join();
  for (int i = 0; i < kObjects; ++i) {
    EXPECT_TRUE(IsUnbrokenStream(recorders[i]->events())) << "object " << i;
  }
  EXPECT_EQ(host_.Subscriptions(), 0u);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
