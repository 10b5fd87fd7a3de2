/*
 * Keeps record pointers in a circular array: head_ marks the oldest, and the next free slot lies
 * size_ places on, wrapped at the capacity. Growth goes through Reallocate, which copies the
 * pointers into a new array before dropping the old one. If that fails, the ring is unchanged.
 */
#include "tracker/event_ring.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "tracker/record_allocation_seam.h"

namespace zamu {

EventRing::~EventRing() {
  while (!empty()) FreeEvent(PopFront());
  delete[] slots_;
}

bool EventRing::Reserve(size_t n) noexcept { return n <= capacity_ || Reallocate(n); }

bool EventRing::MakeRoom(size_t extra) noexcept {
  // Without this check the sum could wrap to a small number that seems to fit.
  if (extra > SIZE_MAX - size_) return false;
  const size_t needed = size_ + extra;
  if (needed <= capacity_) return true;
  // From 1024 slots, a need of 3000 doubles to 2048, then 4096.
  size_t grown = capacity_ == 0 ? 16 : capacity_;
  while (grown < needed) grown = grown > SIZE_MAX / 2 ? needed : 2 * grown;
  return Reallocate(grown);
}

bool EventRing::PushBack(TrackerEvent* record) noexcept {
  if (size_ == capacity_ && !Reallocate(capacity_ == 0 ? 16 : 2 * capacity_)) return false;
  // With capacity 16, head_ 14 and size_ 3, this is slot 1.
  slots_[(head_ + size_) % capacity_] = record;
  ++size_;
  return true;
}

TrackerEvent* EventRing::PopFront() noexcept {
  if (size_ == 0) return nullptr;
  TrackerEvent* record = slots_[head_];
  head_ = (head_ + 1) % capacity_;
  --size_;
  return record;
}

namespace {

std::atomic<QueueGrowthFilter> growthFilter{nullptr};

}  // namespace

void SetQueueGrowthFilter(QueueGrowthFilter filter) noexcept {
  growthFilter.store(filter, std::memory_order_relaxed);
}

bool EventRing::Reallocate(size_t newCapacity) noexcept {
  const QueueGrowthFilter filter = growthFilter.load(std::memory_order_relaxed);
  if (filter != nullptr && !filter(newCapacity)) return false;
  auto** fresh = new (std::nothrow) TrackerEvent*[newCapacity];
  if (fresh == nullptr) return false;
  // Unwrap so the oldest record lands at index 0.
  for (size_t i = 0; i < size_; ++i) fresh[i] = slots_[(head_ + i) % capacity_];
  delete[] slots_;
  slots_ = fresh;
  capacity_ = newCapacity;
  head_ = 0;
  return true;
}

}  // namespace zamu
