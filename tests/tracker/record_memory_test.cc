// Memory for event records running out, and the queue's byte cap: whatever runs short, every
// connection is reported whole (a single CMD 1, or CMD 0 ... CMD 2), and what was queued before
// stays intact.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/tracker/tracker_test_util.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"
#include "tracker/event_queue.h"
#include "tracker/record_allocation_seam.h"

namespace zamu {
namespace {

using testing_util::Closed;
using testing_util::ConnectFailed;
using testing_util::Event;
using testing_util::FrameOf;
using testing_util::kDeadline;
using testing_util::Loopback;
using testing_util::Opened;
using testing_util::PopAll;
using testing_util::Samples;
using testing_util::WaitForEvents;

// Which record allocations fail, counted from the moment a test sets them: the allocations
// numbered first to last (1-based, last 0 for no end).
std::atomic<long> allocationsSeen{0};
std::atomic<long> firstRefused{0};
std::atomic<long> lastRefused{0};

bool ScriptedAllocation(int32_t) {
  const long number = allocationsSeen.fetch_add(1) + 1;
  const long last = lastRefused.load();
  return number < firstRefused.load() || (last != 0 && number > last);
}

class RecordMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    liveBefore_ = LiveEventRecords();
  }
  void TearDown() override {
    Allow();
    connector_.reset();
    EXPECT_EQ(liveBefore_, LiveEventRecords());
  }

  static void Refuse(long first, long last) {
    allocationsSeen = 0;
    firstRefused = first;
    lastRefused = last;
    SetRecordAllocationFilter(&ScriptedAllocation);
  }
  static void Allow() {
    SetRecordAllocationFilter(nullptr);
    SetQueueGrowthFilter(nullptr);
  }

  bool WaitForClose(std::vector<Event>* events) {
    *events = WaitForEvents(*connector_, [](const Event& e) { return e.cmd == kCmdClosed; });
    return !events->empty() && events->back().cmd == kCmdClosed;
  }

  ScriptedTrackerServer server_;
  std::unique_ptr<CCRConnector> connector_ = std::make_unique<CCRConnector>();
  long liveBefore_ = 0;
};

// The records of an attempt are made before it connects (the close's) and before it takes an
// id (CMD 0); without them the attempt fails as a whole and uses no id.
TEST_F(RecordMemoryTest, AttemptWithoutMemoryForItsRecordsFailsWithoutTakingAnId) {
  struct Case {
    const char* name;
    long first, last;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"closing record", 1, 1, {ConnectFailed()}},
      {"CMD 0 record", 2, 2, {ConnectFailed()}},
      {"every record", 1, 0, {}},  // not even the CMD 1 can be had: the -1 tells it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Refuse(c.first, c.last);
    EXPECT_EQ(-1, connector_->OpenConnection(Loopback(server_.port())));
    Allow();
    EXPECT_EQ(c.events, PopAll(*connector_));
    EXPECT_EQ(0, connector_->ConnectionCount());
  }
  ASSERT_EQ(0, connector_->OpenConnection(Loopback(server_.port())));
  EXPECT_EQ(std::vector<Event>{Opened(1)}, PopAll(*connector_));
}

// Once open, a connection whose frame records can no longer be had closes, and its CMD 2
// still arrives after the frames queued before.
TEST_F(RecordMemoryTest, ConnectionOutOfMemoryStillReportsItsClose) {
  ASSERT_EQ(0, connector_->OpenConnection(Loopback(server_.port())));
  ASSERT_TRUE(server_.WaitForConnections(1, kDeadline));
  ASSERT_NE(-1, connector_->StartNetworkThread());
  std::vector<Event> expected = {Opened(1)};
  for (int f = 0; f < 3; ++f) {
    ASSERT_TRUE(server_.Send(0, EncodeFrame(Samples(2, f))));
    expected.push_back(FrameOf(1, Samples(2, f)));
  }
  int frames = 0;
  std::vector<Event> events = WaitForEvents(
      *connector_, [&](const Event& e) { return e.cmd == kCmdFrame && ++frames == 3; });

  Refuse(1, 0);  // nothing more can be allocated
  ASSERT_TRUE(server_.Send(0, EncodeFrame(Samples(2, 9))));
  expected.push_back(Closed(1));
  std::vector<Event> rest;
  EXPECT_TRUE(WaitForClose(&rest));
  events.insert(events.end(), rest.begin(), rest.end());
  EXPECT_EQ(expected, events);
  EXPECT_TRUE(WaitUntil([&] { return connector_->ConnectionCount() == 0; }));
}

bool NoGrowth(size_t) { return false; }

// The queue's array can grow no more: frames are refused, new attempts too, but a connection's
// close still has the slot set aside for it.
TEST_F(RecordMemoryTest, QueueThatCannotGrowStillTakesTheClose) {
  ASSERT_EQ(0, connector_->OpenConnection(Loopback(server_.port())));
  ASSERT_TRUE(server_.WaitForConnections(1, kDeadline));
  SetQueueGrowthFilter(&NoGrowth);
  std::vector<Event> expected = {Opened(1)};
  while (connector_->PushEvent(NewShortEvent(100, kCmdOpened))) expected.push_back(Opened(100));
  EXPECT_EQ(-1, connector_->OpenConnection(Loopback(server_.port())));

  ASSERT_NE(-1, connector_->StartNetworkThread());
  ASSERT_TRUE(server_.Send(0, EncodeFrame(Samples(2, 1))));
  ASSERT_TRUE(WaitUntil([&] { return connector_->ConnectionCount() == 0; }));
  expected.push_back(Closed(1));
  EXPECT_EQ(expected, PopAll(*connector_));
}

// A frame that would take the queued bytes past the cap closes its connection; the frames
// before it are all there, and records other than frames are never held back by the cap.
TEST_F(RecordMemoryTest, FrameThatWouldPassTheByteCapClosesItsConnection) {
  const size_t opened = EventQueue::CountedBytes(kCmdOpened, 0);
  const size_t frame = EventQueue::CountedBytes(kCmdFrame, 255);
  for (int fitting : {0, 10}) {
    SCOPED_TRACE(fitting);
    connector_ = std::make_unique<CCRConnector>(opened + fitting * frame + frame - 1);
    ScriptedTrackerServer server;
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(0, connector_->OpenConnection(Loopback(server.port())));
    ASSERT_TRUE(server.WaitForConnections(1, kDeadline));
    ASSERT_NE(-1, connector_->StartNetworkThread());

    std::string flood;
    std::vector<Event> expected = {Opened(1)};
    for (int f = 0; f < fitting + 5; ++f) {
      flood += EncodeFrame(Samples(255, f));
      if (f < fitting) expected.push_back(FrameOf(1, Samples(255, f)));
    }
    expected.push_back(Closed(1));
    ASSERT_TRUE(server.Send(0, flood));  // nothing is taken off the queue meanwhile

    ASSERT_TRUE(WaitUntil([&] { return connector_->ConnectionCount() == 0; }));
    EXPECT_LE(connector_->Queue().QueuedBytes(),
              connector_->Queue().byte_cap() + EventQueue::CountedBytes(kCmdClosed, 0));
    EXPECT_EQ(expected, PopAll(*connector_));
    EXPECT_TRUE(server.WaitForPeerClose(0, kDeadline));
  }
}

}  // namespace
}  // namespace zamu
