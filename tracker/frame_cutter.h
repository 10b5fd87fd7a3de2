// Cuts a tracker byte stream into frames, a received run at a time. The frame format: a count
// byte, three bytes not examined, count samples of 24 bytes, the end marker 43 43 56 00. A
// frame ends at the first end marker after its first byte, is 8 + 24 * count bytes long, and
// at most 8192 bytes (marker included) may be taken without completing one.
//
// The result is the one a byte-at-a-time cut gives (commit a byte, check the limit, test the
// last four bytes for the marker), for any split of the stream into runs: each run is searched
// for a marker; a marker that began in the bytes held from earlier runs is found first; the
// limit is checked on the run; a frame that lies wholly in the run is handed out in place, and
// only the bytes of an unfinished frame are kept, in the receive buffer, through its
// operations (Append, AdvanceWrite, GetReadPtr, GetUnread, Reset).
//
// What comes out goes to a sink, a type chosen at compile time, so that a sink's empty
// callbacks cost nothing:
//
//   struct Sink {
//     // A well-formed frame. `samples` (24 * count bytes) is borrowed for the call; `offset`
//     // is the stream offset of its count byte. False: no memory to keep it; the stream closes.
//     bool OnFrame(int32_t count, const uint8_t* samples, int64_t offset);
//     // An end marker right after the previous one (or at the very start): no frame.
//     void OnEmptyMarker(int64_t offset);
//     // The stream must close; nothing more is cut from it.
//     void OnClose(const StreamClose& close);
//   };
#ifndef ZAMU_TRACKER_FRAME_CUTTER_H_
#define ZAMU_TRACKER_FRAME_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tracker/buffer_basic.h"
#include "tracker/end_marker_search.h"

namespace zamu {

enum class StreamFault : int32_t {
  kSizeMismatch,  // a frame ended whose size is not 8 + 24 * count
  kOverlong,      // 8193 bytes taken without a complete frame
  kOutOfMemory,   // no memory to keep an unfinished frame, or the sink had none for a frame
};

struct StreamClose {
  StreamFault fault;
  int64_t offset;       // stream offset of the byte at which the stream closes: the last byte
                        // of the marker (size mismatch, frame's memory), the 8193rd byte
                        // (overlong), the last byte of the run that could not be kept
  int64_t frameOffset;  // stream offset of the first byte of the frame being cut
  int32_t count;        // size mismatch: the count byte
  int32_t frameBytes;   // size mismatch: the frame's bytes before its marker, count field
                        // included (1 to 3: a body too short to hold the count field)
};

class FrameCutter {
 public:
  static constexpr int32_t kMaxFrameBytes = 8192;  // marker included
  static constexpr int32_t kHeaderBytes = 4;       // count byte and three unexamined bytes
  static constexpr int32_t kSampleBytes = 24;

  // Keeps unfinished frames in `buffer` (not owned), which must be empty now, read position 0.
  explicit FrameCutter(BUFFER_BASIC& buffer) : buffer_(buffer) {}
  FrameCutter(const FrameCutter&) = delete;
  FrameCutter& operator=(const FrameCutter&) = delete;

  // Cuts the next `size` bytes of the stream. True while the stream stays open; false once it
  // must close (OnClose was called, the buffer is reset, later calls do nothing).
  template <class Sink>
  bool Consume(const uint8_t* data, int32_t size, Sink& sink);

  // Stream bytes taken so far.
  int64_t offset() const { return offset_; }
  // Bytes of the unfinished frame held in the buffer.
  int32_t held() { return buffer_.GetUnread(); }
  bool closed() const { return closed_; }

 private:
  // The frame of `bytes` bytes before its marker at `body`: hands it to the sink, or closes.
  template <class Sink>
  bool Cut(const uint8_t* body, int32_t bytes, int64_t frameOffset, int64_t markerLast, Sink& sink);
  // Takes bytes from p on while the buffer holds an unfinished frame; advances p.
  template <class Sink>
  bool ContinueHeld(const uint8_t*& p, const uint8_t* end, int64_t pOffset, Sink& sink);
  template <class Sink>
  bool Close(Sink& sink, const StreamClose& close);

  BUFFER_BASIC& buffer_;
  int64_t offset_ = 0;
  bool closed_ = false;
};

template <class Sink>
bool FrameCutter::Consume(const uint8_t* data, int32_t size, Sink& sink) {
  if (closed_) return false;
  const uint8_t* p = data;
  const uint8_t* const end = data + size;
  const int64_t base = offset_;
  if (buffer_.GetUnread() != 0 && size > 0 && !ContinueHeld(p, end, base, sink)) return false;
  while (p < end) {
    const ptrdiff_t left = end - p;
    const uint8_t* const limit = left > kMaxFrameBytes ? p + kMaxFrameBytes : end;
    const uint8_t* const marker = FindEndMarker(p, limit);
    const int64_t frameOffset = base + (p - data);
    if (marker == nullptr) {
      if (left > kMaxFrameBytes) {
        return Close(sink,
                     {StreamFault::kOverlong, frameOffset + kMaxFrameBytes, frameOffset, 0, 0});
      }
      if (!buffer_.Append(p, static_cast<int>(left))) {
        return Close(sink, {StreamFault::kOutOfMemory, base + size - 1, frameOffset, 0, 0});
      }
      break;
    }
    const int64_t markerLast = base + (marker - data) + kEndMarkerBytes - 1;
    if (!Cut(p, static_cast<int32_t>(marker - p), frameOffset, markerLast, sink)) return false;
    p = marker + kEndMarkerBytes;
  }
  offset_ = base + size;
  return true;
}

template <class Sink>
bool FrameCutter::ContinueHeld(const uint8_t*& p, const uint8_t* end, int64_t pOffset, Sink& sink) {
  const int32_t held = buffer_.GetUnread();
  const int64_t frameOffset = pOffset - held;
  const ptrdiff_t room = kMaxFrameBytes - held;  // bytes this frame may still take
  const ptrdiff_t left = end - p;
  // A marker that began among the held bytes ends first: with three of its bytes held after
  // one more, with two after two, with one after three.
  const uint8_t* const heldEnd = buffer_.GetReadPtr() + held;
  const uint8_t* markerEnd = nullptr;
  for (int32_t inHeld = kEndMarkerBytes - 1; inHeld >= 1 && markerEnd == nullptr; --inHeld) {
    const int32_t rest = kEndMarkerBytes - inHeld;
    if (held >= inHeld && left >= rest &&
        std::memcmp(heldEnd - inHeld, kEndMarker, static_cast<size_t>(inHeld)) == 0 &&
        std::memcmp(p, kEndMarker + inHeld, static_cast<size_t>(rest)) == 0) {
      markerEnd = p + rest;
    }
  }
  if (markerEnd == nullptr) {
    const uint8_t* const marker = FindEndMarker(p, left > room ? p + room : end);
    if (marker != nullptr) markerEnd = marker + kEndMarkerBytes;
  }
  if (markerEnd == nullptr || markerEnd - p > room) {
    if (left > room) {
      return Close(sink, {StreamFault::kOverlong, pOffset + room, frameOffset, 0, 0});
    }
    if (!buffer_.Append(p, static_cast<int>(left))) {
      return Close(sink, {StreamFault::kOutOfMemory, pOffset + left - 1, frameOffset, 0, 0});
    }
    p = end;
    return true;
  }
  const ptrdiff_t taken = markerEnd - p;
  if (!buffer_.Append(p, static_cast<int>(taken))) {
    return Close(sink, {StreamFault::kOutOfMemory, pOffset + taken - 1, frameOffset, 0, 0});
  }
  buffer_.AdvanceWrite(-kEndMarkerBytes);  // the marker is no part of the frame
  if (!Cut(buffer_.GetReadPtr(), buffer_.GetUnread(), frameOffset, pOffset + taken - 1, sink)) {
    return false;
  }
  buffer_.Reset();
  p = markerEnd;
  return true;
}

template <class Sink>
bool FrameCutter::Cut(const uint8_t* body, int32_t bytes, int64_t frameOffset, int64_t markerLast,
                      Sink& sink) {
  if (bytes == 0) {
    sink.OnEmptyMarker(frameOffset);
    return true;
  }
  const int32_t count = body[0];
  if (bytes - kHeaderBytes != kSampleBytes * count) {
    return Close(sink, {StreamFault::kSizeMismatch, markerLast, frameOffset, count, bytes});
  }
  if (!sink.OnFrame(count, body + kHeaderBytes, frameOffset)) {
    return Close(sink, {StreamFault::kOutOfMemory, markerLast, frameOffset, 0, 0});
  }
  return true;
}

template <class Sink>
bool FrameCutter::Close(Sink& sink, const StreamClose& close) {
  closed_ = true;
  buffer_.Reset();
  sink.OnClose(close);
  return false;
}

}  // namespace zamu

#endif  // ZAMU_TRACKER_FRAME_CUTTER_H_
