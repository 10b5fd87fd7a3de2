// The event queue of one connector: records in push order behind one lock, with a bound on the
// bytes that frames may hold queued, and slots set aside so that the records a connection must
// report (its opening and its close) are always queued, whatever memory is left by then.
//
// Thread safety: every method may be called from any thread; the lock makes each one atomic.
// The network thread pushes, the host thread pops.
#ifndef ZAMU_TRACKER_EVENT_QUEUE_H_
#define ZAMU_TRACKER_EVENT_QUEUE_H_

#include <ace/Thread_Mutex.h>

#include <cstddef>
#include <cstdint>

#include "tracker/event_ring.h"
#include "tracker/tracker_event.h"

namespace zamu {

class EventQueue {
 public:
  // Generous: four trackers at 60 frames a second with 50 blobs each fill it in about a quarter
  // of an hour of a host that never idles.
  static constexpr size_t kDefaultByteCap = size_t{256} << 20;
  // What a queued record costs beyond its own bytes: the allocator's header and rounding, and
  // its slot in the ring (which may hold up to twice the slots in use).
  static constexpr size_t kRecordOverheadBytes = 32;

  explicit EventQueue(size_t byteCap = kDefaultByteCap);
  // Frees the records still queued (the ring owns them).
  // REQUIRES: no other thread uses the queue any more.
  ~EventQueue() = default;

  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Takes ownership and appends at the back. False, with the record freed, when it cannot be
  // queued: a frame whose bytes would pass the cap, or no memory to grow the ring.
  bool Push(TrackerEvent* record);
  // Sets aside n slots for later PushReserved calls; false (nothing set aside) without memory.
  bool Reserve(int n);
  // Gives back n slots set aside and not used.
  void Unreserve(int n);
  // Takes ownership and appends into a slot set aside: never fails, and the cap does not apply.
  // REQUIRES: a slot set aside by Reserve and not yet used or given back. (Asserted; a release
  // build frees the record instead.)
  void PushReserved(TrackerEvent* record);

  // The oldest record, or null; the caller frees it with FreeEvent.
  TrackerEvent* Pop();
  // Frees every queued record, oldest first.
  void Drain();

  // Bytes of the records queued now, each counted with kRecordOverheadBytes.
  size_t QueuedBytes();
  size_t byte_cap() const { return byteCap_; }

  // The bytes a record of that CMD (and, for a frame, that count) is counted with.
  static size_t CountedBytes(int32_t cmd, int32_t count);

 private:
  static size_t CountedBytes(const TrackerEvent& record);
  // Appends under the lock: the ring has room (from a reservation or just grown).
  void Append(TrackerEvent* record);

  const size_t byteCap_;
  ACE_Thread_Mutex lock_;  // guards everything below; held only while a pointer moves
  EventRing ring_;
  size_t queuedBytes_ = 0;
  size_t reservedSlots_ = 0;  // slots of the ring kept free for PushReserved
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_EVENT_QUEUE_H_
