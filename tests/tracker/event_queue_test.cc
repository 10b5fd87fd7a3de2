/*
 * Exercises the tracker's event records and the first-in, first-out containers that carry them,
 * from the connector's push and pop down to the bare ring of pointers. A record given to a queue
 * belongs to it, even when the push is refused, and belongs to the caller again once popped.
 * Several tests read LiveEventRecords first and compare with it at the end, so a leaked record
 * shows up whatever else is alive. The growth filter is set through a free function rather than on
 * one queue, so a test that installs it must also clear it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tests/tracker/tracker_test_util.h"
#include "tools/tracker_server/frame_builder.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"
#include "tracker/event_queue.h"
#include "tracker/event_ring.h"
#include "tracker/record_allocation_seam.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace {

using testing_util::Event;
using testing_util::Samples;
using testing_util::TakeEvent;

TEST(TrackerEventRecord, ShortAndFrameForms) {
  TrackerEvent* opened = NewShortEvent(7, kCmdOpened);
  ASSERT_NE(nullptr, opened);
  EXPECT_EQ(7, opened->CID);
  EXPECT_EQ(kCmdOpened, opened->CMD);
  FreeEvent(opened);

  const std::string noSamples;
  TrackerEvent* empty = NewFrameEvent(3, 0, noSamples.data());
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(kCmdFrame, empty->CMD);
  EXPECT_EQ(0, empty->count);
  FreeEvent(empty);

  // The largest frame: 255 samples of 24 bytes make 6120. The memcmp covers the whole payload, and
  // the read of samples[254] checks that the struct's layout agrees with the encoded bytes.
  std::string bytes;
  for (const BlobSample& s : Samples(255, 1)) bytes += EncodeSample(s);
  ASSERT_EQ(6120u, bytes.size());
  TrackerEvent* full = NewFrameEvent(3, 255, bytes.data());
  ASSERT_NE(nullptr, full);
  EXPECT_EQ(255, full->count);
  EXPECT_EQ(0, std::memcmp(full->samples, bytes.data(), bytes.size()));
  EXPECT_EQ(1000 + 254, full->samples[254].id);
  FreeEvent(full);
}

// A count must lie in 0 to 255, and a count above zero needs sample bytes. The array holds just
// one sample, so 256 has to be turned down before anything is copied from it.
TEST(TrackerEventRecord, CountOutsideAFrameIsRefused) {
  const char sample[24] = {};
  EXPECT_EQ(nullptr, NewFrameEvent(1, -1, sample));
  EXPECT_EQ(nullptr, NewFrameEvent(1, 256, sample));
  EXPECT_EQ(nullptr, NewFrameEvent(1, 1, nullptr));
}

// Numbers records through their CID so their order can be checked.
std::vector<int32_t> PopCids(CCRConnector& connector) {
  std::vector<int32_t> cids;
  for (const Event& e : testing_util::PopAll(connector)) cids.push_back(e.cid);
  return cids;
}

TEST(EventQueue, EmptyPopReturnsNullAndChangesNothing) {
  CCRConnector connector;
  EXPECT_EQ(nullptr, connector.PopEvent());
  connector.PushEvent(NewShortEvent(1, kCmdOpened));
  EXPECT_EQ(1, TakeEvent(connector.PopEvent()).cid);
  EXPECT_EQ(nullptr, connector.PopEvent());
}

TEST(EventQueue, FirstInFirstOutAcrossWrapAroundAndGrowth) {
  CCRConnector connector;
  std::deque<int32_t> model;
  int32_t next = 0;
  // Each round leaves 200 more queued, so the ring wraps and then grows past 1024 while wrapped.
  for (int round = 0; round < 4; ++round) {
    // The depth peaks at 700, 900, 1100 and 1300, so the third round is the first to pass 1024. By
    // then 1000 records have been popped and the front has moved far from where it began.
    for (int i = 0; i < 700; ++i) {
      connector.PushEvent(NewShortEvent(next, kCmdOpened));
      model.push_back(next++);
    }
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(model.front(), TakeEvent(connector.PopEvent()).cid);
      model.pop_front();
    }
  }
  // Of 2800 pushed, 2000 are gone, so CIDs 2000 to 2799 must come out here.
  EXPECT_EQ(std::vector<int32_t>(model.begin(), model.end()), PopCids(connector));
}

// One record more than 1024 with no pop in between: growth while the oldest record is still at the
// start, unlike the wrapped case above.
TEST(EventQueue, ThousandTwentyFivePushesPopInOrder) {
  CCRConnector connector;
  for (int32_t cid = 0; cid < 1025; ++cid) connector.PushEvent(NewShortEvent(cid, kCmdOpened));
  std::vector<int32_t> expected;
  for (int32_t cid = 0; cid < 1025; ++cid) expected.push_back(cid);
  EXPECT_EQ(expected, PopCids(connector));
}

TEST(EventQueue, ProducersOnTwoThreadsKeepTheirOrderAndLoseNothing) {
  CCRConnector connector;
  constexpr int kPerProducer = 5000;
  auto produce = [&](int producer) {
    for (int i = 0; i < kPerProducer; ++i) {
      // The CID carries both producer and sequence number: 5003 is record 3 of producer 1. Only
      // the order within one producer is fixed; the two may interleave freely.
      connector.PushEvent(NewShortEvent(producer * kPerProducer + i, kCmdOpened));
    }
  };
  std::thread first(produce, 0);
  std::thread second(produce, 1);
  int nextOf[2] = {0, 0};
  int received = 0;
  const bool allArrived = WaitUntil([&] {
    while (TrackerEvent* record = connector.PopEvent()) {
      const int producer = record->CID / kPerProducer;
      // A lost, repeated or reordered record breaks this count. EXPECT is needed because ASSERT
      // returns without a value, which a lambda returning bool can't do.
      EXPECT_EQ(nextOf[producer]++, record->CID % kPerProducer);
      FreeEvent(record);
      ++received;
    }
    return received == 2 * kPerProducer;
  });
  // Both threads are joined before the outcome is judged, since they use the connector by
  // reference and a std::thread destroyed while joinable ends the process.
  first.join();
  second.join();
  EXPECT_TRUE(allArrived);
  EXPECT_EQ(nullptr, connector.PopEvent());
}

TEST(EventQueue, TeardownFreesEveryQueuedRecordOnce) {
  const long live = LiveEventRecords();
  {
    CCRConnector connector;
    for (int i = 0; i < 1500; ++i) connector.PushEvent(NewShortEvent(i, kCmdOpened));
    // A frame of count 0 may come with null samples; it is the 1501st record.
    connector.PushEvent(NewFrameEvent(1, 0, nullptr));
    EXPECT_EQ(live + 1501, LiveEventRecords());
  }
  EXPECT_EQ(live, LiveEventRecords());
}

TEST(EventQueue, DrainEmptiesTheQueueOldestFirst) {
  const long live = LiveEventRecords();
  CCRConnector connector;
  for (int i = 0; i < 10; ++i) connector.PushEvent(NewShortEvent(i, kCmdClosed));
  connector.DrainEvents();
  // The connector is still alive here, so it is the drain and not the destructor that freed the
  // ten records.
  EXPECT_EQ(live, LiveEventRecords());
  EXPECT_EQ(nullptr, connector.PopEvent());
}

// Only frames count against the cap; bytes taken off the queue make room again.
TEST(EventQueue, ByteCapRefusesFramesOnly) {
  const long live = LiveEventRecords();
  const BlobSample sample{1, 0.5f, 0.5f, 0, 0, 0};
  const size_t frame = EventQueue::CountedBytes(kCmdFrame, 1);
  const size_t closed = EventQueue::CountedBytes(kCmdClosed, 0);
  // With F for a frame's bytes and C for a close's, the cap is 2F + C. Two frames fit, a third
  // would make 3F, and the first close lands exactly on the cap.
  EventQueue queue(2 * frame + closed);
  EXPECT_TRUE(queue.Push(NewFrameEvent(1, 1, &sample)));
  EXPECT_TRUE(queue.Push(NewFrameEvent(1, 1, &sample)));
  EXPECT_FALSE(queue.Push(NewFrameEvent(1, 1, &sample)));  // freed, not queued
  EXPECT_TRUE(queue.Push(NewShortEvent(1, kCmdClosed)));   // counted, never refused
  EXPECT_TRUE(queue.Push(NewShortEvent(1, kCmdClosed)));   // past the cap now
  EXPECT_EQ(2 * frame + 2 * closed, queue.QueuedBytes());
  EXPECT_FALSE(queue.Push(NewFrameEvent(1, 1, &sample)));
  // The two oldest records are the frames, so 2C stays counted and one more frame makes F + 2C,
  // within the cap again.
  FreeEvent(queue.Pop());
  FreeEvent(queue.Pop());
  EXPECT_TRUE(queue.Push(NewFrameEvent(1, 1, &sample)));
  queue.Drain();
  EXPECT_EQ(0u, queue.QueuedBytes());
  EXPECT_EQ(live, LiveEventRecords());
}

// As the growth filter, this turns down every request for a larger array, whatever the size.
bool NoGrowth(size_t) { return false; }

// Slots set aside stay free while other records fill the array, and only they take PushReserved.
TEST(EventQueue, ReservedSlotsStayFreeForTheirRecords) {
  const long live = LiveEventRecords();
  EventQueue queue;
  ASSERT_TRUE(queue.Reserve(2));
  // Installed only after Reserve, which may itself need to allocate. From here until the filter is
  // cleared the checks are EXPECT, because an ASSERT that returned early would leave growth
  // blocked for later tests.
  SetQueueGrowthFilter(&NoGrowth);
  size_t queued = 0;
  while (queue.Push(NewShortEvent(0, kCmdOpened))) ++queued;
  EXPECT_FALSE(queue.Reserve(1));  // no room to set aside without growing
  queue.PushReserved(NewShortEvent(1, kCmdClosed));
  queue.Unreserve(1);  // the other slot is given back: a plain push may take it now
  EXPECT_TRUE(queue.Push(NewShortEvent(3, kCmdOpened)));
  SetQueueGrowthFilter(nullptr);
  std::vector<int32_t> tail;
  while (TrackerEvent* record = queue.Pop()) {
    // CID 0 marks the filler, whose number depends on the array's size; only the two records
    // pushed after it are compared.
    if (record->CID != 0) tail.push_back(record->CID);
    FreeEvent(record);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 3}), tail);
  EXPECT_GT(queued, 0u);
  EXPECT_EQ(live, LiveEventRecords());
}

// A PushReserved without a slot set aside is a caller's fault: asserted, and a release build
// frees the record rather than queue it past the reservations.
TEST(EventQueueDeathTest, PushReservedRequiresASlotSetAside) {
  const long live = LiveEventRecords();
  EventQueue queue;
  // In a debug build the statement runs in a child process, so this queue and the live count are
  // untouched; with NDEBUG it runs right here. The checks below must hold both ways. The pattern
  // is matched against the assertion's output, so it depends on the name reservedSlots_.
  EXPECT_DEBUG_DEATH(queue.PushReserved(NewShortEvent(2, kCmdClosed)), "reservedSlots_");
  EXPECT_EQ(nullptr, queue.Pop());
  EXPECT_EQ(live, LiveEventRecords());
}

// What is still queued when the queue goes is freed with it, reserved slots or not.
TEST(EventQueue, DestroyedWithRecordsFreesThem) {
  const long live = LiveEventRecords();
  const BlobSample sample{1, 0.5f, 0.5f, 0, 0, 0};
  {
    EventQueue queue;
    ASSERT_TRUE(queue.Reserve(1));
    ASSERT_TRUE(queue.Push(NewShortEvent(1, kCmdOpened)));
    ASSERT_TRUE(queue.Push(NewFrameEvent(1, 1, &sample)));
    queue.PushReserved(NewShortEvent(1, kCmdClosed));
    EXPECT_EQ(live + 3, LiveEventRecords());
  }
  EXPECT_EQ(live, LiveEventRecords());
}

TEST(EventRing, GrowsByDoublingAndKeepsOrderAcrossTheSeam) {
  EventRing ring;
  ASSERT_TRUE(ring.Reserve(4));
  TrackerEvent* records[7];
  for (int i = 0; i < 7; ++i) records[i] = NewShortEvent(i, kCmdOpened);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.PushBack(records[i]));
  EXPECT_EQ(records[0], ring.PopFront());
  EXPECT_EQ(records[1], ring.PopFront());
  // Records 2 and 3 sit in slots 2 and 3, then 4 and 5 wrap into slots 0 and 1. That fills all
  // four, so 6 forces the growth to 8 while the front is at slot 2.
  for (int i = 3; i < 7; ++i) ASSERT_TRUE(ring.PushBack(records[i]));  // wraps, then grows
  EXPECT_EQ(8u, ring.capacity());
  for (int i = 2; i < 7; ++i) EXPECT_EQ(records[i], ring.PopFront());
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(nullptr, ring.PopFront());
  // The ring only hands pointers back, so the test still owns all seven records.
  for (TrackerEvent* record : records) FreeEvent(record);
}

}  // namespace
}  // namespace zamu
