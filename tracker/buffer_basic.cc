/*
 * Keeps received bytes in one heap block that grows on demand. Writers pass through MakeRoom,
 * which calls Reserve when space is short, and then record how far bytes were committed, so that
 * Reset clears just that stretch. Growing moves the block, so pointers obtained earlier become
 * stale.
 */
#include "tracker/buffer_basic.h"

#include <cstring>
#include <limits>
#include <new>

namespace zamu {

BUFFER_BASIC::~BUFFER_BASIC() { FreeStorage(); }

uint8_t* BUFFER_BASIC::GetData() { return storage_; }

int32_t BUFFER_BASIC::GetWritePos() { return writePos_; }

int32_t BUFFER_BASIC::GetReadPos() { return readPos_; }

int32_t BUFFER_BASIC::GetUnread() { return writePos_ - readPos_; }

int BUFFER_BASIC::EnsureRoom(int n) { return MakeRoom(n) ? 1 : 0; }

uint8_t* BUFFER_BASIC::AdvanceWrite(int n) {
  if (!MakeRoom(n)) return nullptr;
  writePos_ += n;
  // Raises the dirty mark but never lowers it: after moving back from 50 to 20, Reset still clears
  // 50 bytes.
  NoteCommitted();
  return storage_ + writePos_;
}

uint8_t* BUFFER_BASIC::GetWritePtr() { return storage_ + writePos_; }

uint8_t* BUFFER_BASIC::AdvanceRead(int n) {
  readPos_ += n;
  return storage_ + readPos_;
}

uint8_t* BUFFER_BASIC::GetReadPtr() { return storage_ + readPos_; }

int32_t BUFFER_BASIC::GetCapacity() { return capacity_; }

bool BUFFER_BASIC::Reserve(int n) {
  if (n < 0) return false;
  // A request equal to the current capacity still reallocates.
  if (capacity_ != 0 && n < capacity_) return true;
  uint8_t* fresh = new (std::nothrow) uint8_t[n]();
  if (fresh == nullptr) return false;
  if (capacity_ == 0) {
    delete[] storage_;  // a zero-byte block from an earlier Reserve(0)
    writePos_ = 0;
    dirtyEnd_ = 0;
  } else {
    // Only committed bytes that lie inside the old storage can be kept.
    const int32_t kept = writePos_ < 0 ? 0 : (writePos_ < capacity_ ? writePos_ : capacity_);
    std::memcpy(fresh, storage_, static_cast<size_t>(kept));
    delete[] storage_;
    // The fresh block is zero beyond the copied bytes, so the dirty mark can drop to them.
    dirtyEnd_ = kept;
  }
  storage_ = fresh;
  capacity_ = n;
  return true;
}

bool BUFFER_BASIC::Append(const uint8_t* src, int n) {
  if (n < 0 || !MakeRoom(n)) return false;
  std::memcpy(storage_ + writePos_, src, static_cast<size_t>(n));
  writePos_ += n;
  NoteCommitted();
  return true;
}

void BUFFER_BASIC::Reset() {
  if (capacity_ == 0) return;
  const int32_t dirty = dirtyEnd_ < capacity_ ? dirtyEnd_ : capacity_;
  std::memset(storage_, 0, static_cast<size_t>(dirty));
  readPos_ = 0;
  writePos_ = 0;
  dirtyEnd_ = 0;
}

void BUFFER_BASIC::FreeStorage() {
  if (storage_ == nullptr) return;
  delete[] storage_;
  storage_ = nullptr;
  capacity_ = 0;
  readPos_ = 0;
  writePos_ = 0;
  dirtyEnd_ = 0;
}

bool BUFFER_BASIC::MakeRoom(int n) {
  // Strictly greater, so the write pointer stays inside the storage even after n bytes. With
  // capacity 100, position 90 and n 10, 100 > 100 fails and the buffer grows to 2 * (100 + 10) =
  // 220. The sums are 64-bit so they cannot overflow before the limit check.
  if (static_cast<int64_t>(capacity_) > static_cast<int64_t>(writePos_) + n) return true;
  const int64_t grown = 2 * (static_cast<int64_t>(capacity_) + n);
  if (grown > std::numeric_limits<int32_t>::max()) return false;
  return Reserve(static_cast<int>(grown));
}

}  // namespace zamu
