// Growable byte buffer with a read and a write position: the receive buffer of one tracker
// connection. Bytes are committed at the write position and consumed from the read position.
#ifndef ZAMU_TRACKER_BUFFER_BASIC_H_
#define ZAMU_TRACKER_BUFFER_BASIC_H_

#include <cstdint>

namespace zamu {

class BUFFER_BASIC {
 public:
  BUFFER_BASIC() = default;
  BUFFER_BASIC(const BUFFER_BASIC&) = delete;
  BUFFER_BASIC& operator=(const BUFFER_BASIC&) = delete;

  // The operations keep this order; it is the order of their slots.
  virtual ~BUFFER_BASIC();
  virtual uint8_t* GetData();
  virtual int32_t GetWritePos();
  virtual int32_t GetReadPos();
  virtual int32_t GetUnread();
  // Makes room for n more bytes beyond the write position. 1, or 0 when memory ran out (the
  // buffer is then unchanged).
  virtual int EnsureRoom(int n);
  // Moves the write position by n (which may be negative), growing first when needed. Returns
  // the new write pointer, or null when growing ran out of memory (nothing moved).
  virtual uint8_t* AdvanceWrite(int n);
  virtual uint8_t* GetWritePtr();
  // Moves the read position by n without any check against the write position.
  virtual uint8_t* AdvanceRead(int n);
  virtual uint8_t* GetReadPtr();
  virtual int32_t GetCapacity();
  // Gives the buffer n bytes of zeroed storage, keeping the committed bytes. False only when
  // memory ran out or n is negative (the buffer is then unchanged).
  virtual bool Reserve(int n);
  // Copies n bytes to the write position and commits them. False when memory ran out.
  virtual bool Append(const uint8_t* src, int n);
  // Zeroes the storage and both positions; keeps the storage. Only the bytes committed since
  // the last reset can be non-zero, so only those are cleared (bytes written through a pointer
  // beyond the write position and never committed are the writer's to clear).
  virtual void Reset();
  virtual void FreeStorage();

 private:
  // Grows to 2 * (capacity + n) when capacity <= write position + n.
  bool MakeRoom(int n);
  void NoteCommitted() {
    if (writePos_ > dirtyEnd_) dirtyEnd_ = writePos_;
  }

  int32_t capacity_ = 0;
  int32_t readPos_ = 0;
  int32_t writePos_ = 0;
  uint8_t* storage_ = nullptr;
  int32_t dirtyEnd_ = 0;  // one past the highest byte committed since storage was last zero
};

}  // namespace zamu

#endif  // ZAMU_TRACKER_BUFFER_BASIC_H_
