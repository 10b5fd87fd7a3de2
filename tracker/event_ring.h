// The event queue's storage: a ring over one contiguous array of record pointers, so that
// taking the oldest record moves no other pointer. Not locked; its owner holds the queue lock.
#ifndef ZAMU_TRACKER_EVENT_RING_H_
#define ZAMU_TRACKER_EVENT_RING_H_

#include <cstddef>

#include "tracker/tracker_event.h"

namespace zamu {

class EventRing {
 public:
  EventRing() = default;
  // Frees the records still held, then the array: a record pushed belongs to the ring until
  // PopFront hands it back.
  ~EventRing();

  EventRing(const EventRing&) = delete;
  EventRing& operator=(const EventRing&) = delete;

  // Room for at least n pointers without reallocation. False when memory ran out.
  bool Reserve(size_t n) noexcept;
  // Room for `extra` more pointers beyond those held, doubling the array as often as needed.
  // False (nothing changed) when memory ran out.
  bool MakeRoom(size_t extra) noexcept;
  // Appends at the back, doubling the array when full. False (nothing changed) when memory ran
  // out; the record then still belongs to the caller.
  bool PushBack(TrackerEvent* record) noexcept;
  // Removes and returns the oldest record; null when empty.
  TrackerEvent* PopFront() noexcept;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

 private:
  bool Reallocate(size_t newCapacity) noexcept;

  TrackerEvent** slots_ = nullptr;
  size_t capacity_ = 0;
  size_t head_ = 0;  // index of the oldest record
  size_t size_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_EVENT_RING_H_
