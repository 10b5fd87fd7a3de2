/*
 * Holds event records in a ring under one lock and keeps two accounts beside it: bytes queued and
 * slots promised. Push asks for room for its own record on top of the promised slots, so a later
 * PushReserved finds its slot free. Append adds a record's counted bytes and Pop subtracts them,
 * so a record must keep its kind and count while queued.
 */
#include "tracker/event_queue.h"

#include <ace/Guard_T.h>

#include <cassert>

namespace zamu {
namespace {

constexpr size_t kReservedEvents = 1024;

}  // namespace

EventQueue::EventQueue(size_t byteCap) : byteCap_(byteCap) { ring_.Reserve(kReservedEvents); }

size_t EventQueue::CountedBytes(int32_t cmd, int32_t count) {
  // A short record counts 8 + 32 = 40 bytes, a frame of two blobs 12 + 48 + 32 = 92.
  const size_t own = cmd == kCmdFrame ? FrameEventSize(count) : kShortEventSize;
  return own + kRecordOverheadBytes;
}

size_t EventQueue::CountedBytes(const TrackerEvent& record) {
  // The short form ends before count, so only a frame's is read.
  return CountedBytes(record.CMD, record.CMD == kCmdFrame ? record.count : 0);
}

bool EventQueue::Push(TrackerEvent* record) {
  if (record == nullptr) return false;
  {
    ACE_Guard<ACE_Thread_Mutex> guard(lock_);
    if (guard.locked()) {
      // Short records skip the cap yet still add to queuedBytes_, which can therefore pass
      // byteCap_.
      const bool fits =
          record->CMD != kCmdFrame || queuedBytes_ + CountedBytes(*record) <= byteCap_;
      if (fits && ring_.MakeRoom(reservedSlots_ + 1)) {
        Append(record);
        return true;
      }
    }
  }
  // The guard's scope has ended, so a refused record is freed outside the lock.
  FreeEvent(record);
  return false;
}

bool EventQueue::Reserve(int n) {
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  if (!guard.locked() || n < 0 || !ring_.MakeRoom(reservedSlots_ + static_cast<size_t>(n))) {
    return false;
  }
  reservedSlots_ += static_cast<size_t>(n);
  return true;
}

void EventQueue::Unreserve(int n) {
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  if (!guard.locked() || n <= 0) return;
  const size_t given = static_cast<size_t>(n);
  // Clamped, because subtracting more than is set aside would wrap the unsigned count.
  reservedSlots_ -= given < reservedSlots_ ? given : reservedSlots_;
}

void EventQueue::PushReserved(TrackerEvent* record) {
  if (record == nullptr) return;
  // A mutex that cannot be taken is a broken process, not a full queue; the record then goes
  // like any other that cannot be queued.
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  assert(!guard.locked() || reservedSlots_ > 0);
  if (!guard.locked() || reservedSlots_ == 0) {
    FreeEvent(record);
    return;
  }
  --reservedSlots_;
  Append(record);  // the slot was kept free: the ring does not grow
}

void EventQueue::Append(TrackerEvent* record) {
  if (!ring_.PushBack(record)) {
    FreeEvent(record);  // only if the room promised was not there after all
    return;
  }
  queuedBytes_ += CountedBytes(*record);
}

TrackerEvent* EventQueue::Pop() {
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  if (!guard.locked()) return nullptr;
  TrackerEvent* record = ring_.PopFront();
  if (record != nullptr) queuedBytes_ -= CountedBytes(*record);
  return record;
}

void EventQueue::Drain() {
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  if (!guard.locked()) return;
  while (!ring_.empty()) FreeEvent(ring_.PopFront());
  queuedBytes_ = 0;
}

size_t EventQueue::QueuedBytes() {
  ACE_Guard<ACE_Thread_Mutex> guard(lock_);
  return queuedBytes_;
}

}  // namespace zamu
