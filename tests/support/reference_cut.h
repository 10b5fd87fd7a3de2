// The reference model of cutting a tracker byte stream into frames, worked out from the wire
// format alone and one byte at a time: a frame ends at each end marker (43 43 56 00), holds a
// 4-byte header (count byte first) and 24 bytes a sample, and 8193 bytes without a complete
// frame end the stream. Every test room, fuzzer and benchmark that needs to know what a stream
// must give asks this model; a change to the wire rules is made here once.
#ifndef ZAMU_TESTS_SUPPORT_REFERENCE_CUT_H_
#define ZAMU_TESTS_SUPPORT_REFERENCE_CUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tracker/frame_cutter.h"

namespace zamu {

class ReferenceCutter {
 public:
  static constexpr size_t kMaxFrameBytes = 8192;  // marker included
  static constexpr size_t kHeaderBytes = 4;
  static constexpr size_t kSampleBytes = 24;
  static constexpr char kMarker[4] = {0x43, 0x43, 0x56, 0x00};

  ReferenceCutter() { held_.reserve(kMaxFrameBytes + 1); }

  // The same contract as FrameCutter::Consume: the sink's OnFrame, OnEmptyMarker and OnClose
  // see what FrameCutter must report, at the same stream offsets. False once closed.
  template <class Sink>
  bool Consume(const uint8_t* data, size_t size, Sink& sink) {
    for (size_t i = 0; i < size; ++i, ++offset_) {
      if (closed_) return false;
      held_.push_back(static_cast<char>(data[i]));
      last4_ = last4_ << 8 | data[i];
      if (held_.size() > kMaxFrameBytes) return Close(sink, StreamFault::kOverlong, 0, 0);
      if (held_.size() < sizeof kMarker || last4_ != kMarkerWord) continue;
      const size_t body = held_.size() - sizeof kMarker;
      if (body == 0) {
        sink.OnEmptyMarker(frameOffset_);
      } else {
        const int32_t count = static_cast<uint8_t>(held_[0]);
        if (body != kHeaderBytes + kSampleBytes * static_cast<size_t>(count)) {
          return Close(sink, StreamFault::kSizeMismatch, count, static_cast<int32_t>(body));
        }
        const auto* samples = reinterpret_cast<const uint8_t*>(held_.data() + kHeaderBytes);
        if (!sink.OnFrame(count, samples, frameOffset_)) {
          return Close(sink, StreamFault::kOutOfMemory, 0, 0);
        }
      }
      held_.clear();
      frameOffset_ = offset_ + 1;
    }
    return !closed_;
  }

  // The bytes of the frame being cut: inside OnFrame the whole frame, marker included; after a
  // close the frame that closed it; otherwise the unfinished frame.
  const std::string& held_bytes() const { return held_; }
  // Bytes of the unfinished frame; 0 once closed.
  int32_t held() const { return closed_ ? 0 : static_cast<int32_t>(held_.size()); }
  bool closed() const { return closed_; }

 private:
  // The marker as the last four bytes taken, first byte highest: compared at every byte
  // without memcmp, which libFuzzer would take for a hint every time it differs.
  static constexpr uint32_t kMarkerWord = uint32_t{uint8_t(kMarker[0])} << 24 |
                                          uint32_t{uint8_t(kMarker[1])} << 16 |
                                          uint32_t{uint8_t(kMarker[2])} << 8 | uint8_t(kMarker[3]);

  template <class Sink>
  bool Close(Sink& sink, StreamFault fault, int32_t count, int32_t frameBytes) {
    closed_ = true;
    sink.OnClose({fault, offset_, frameOffset_, count, frameBytes});
    return false;
  }

  std::string held_;
  uint32_t last4_ = 0;       // the last four bytes taken
  int64_t offset_ = 0;       // of the byte being taken
  int64_t frameOffset_ = 0;  // first byte of the frame being cut
  bool closed_ = false;
};

// One thing a cut reported, as a comparable value.
struct CutRecord {
  enum Kind { kFrame, kEmptyMarker, kClose, kOpen };
  Kind kind = kFrame;
  // frame: its count byte; marker: its first byte; close: the closing byte; open (the stream
  // ended without a close): the bytes of the unfinished frame held
  int64_t offset = 0;
  int32_t count = 0;                               // frame; close on a size mismatch
  std::string samples;                             // frame
  StreamFault fault = StreamFault::kSizeMismatch;  // close
  int64_t frameOffset = 0;                         // close
  int32_t frameBytes = 0;                          // close on a size mismatch

  bool operator==(const CutRecord& other) const {
    return kind == other.kind && offset == other.offset && count == other.count &&
           samples == other.samples && fault == other.fault && frameOffset == other.frameOffset &&
           frameBytes == other.frameBytes;
  }
};
std::ostream& operator<<(std::ostream& out, const CutRecord& record);

// A sink that records everything; frame number `refuseFrame` (from 0) is refused as if its
// memory had run out.
class CutRecorder {
 public:
  explicit CutRecorder(int refuseFrame = -1) : refuseFrame_(refuseFrame) {}
  bool OnFrame(int32_t count, const uint8_t* samples, int64_t offset);
  void OnEmptyMarker(int64_t offset);
  void OnClose(const StreamClose& close);
  // Notes that the stream ended open, with `held` bytes of an unfinished frame.
  void EndOpen(int32_t held);
  const std::vector<CutRecord>& records() const { return records_; }

 private:
  int refuseFrame_;
  int frames_ = 0;
  std::vector<CutRecord> records_;
};

// What the model reports for the whole stream, ending with the close or with an open record.
std::vector<CutRecord> ModelCut(const std::string& stream, int refuseFrame = -1);
// What a FrameCutter reports for the stream handed over in runs of these sizes (the last run
// takes whatever is left); it stops at the close, as the handler does.
std::vector<CutRecord> RunCut(const std::string& stream, const std::vector<size_t>& runs,
                              int refuseFrame = -1);

// One event a tracker connection queues, as a comparable value.
struct CutEvent {
  int32_t cmd;          // 0 opened, 2 closed, 3 frame
  int32_t count;        // frames only
  std::string samples;  // frames only: 24 * count bytes as received

  bool operator==(const CutEvent& other) const {
    return cmd == other.cmd && count == other.count && samples == other.samples;
  }
};
// What one connection must queue for the stream its peer sends (and then closes, or not): the
// opening, one frame event per well-formed frame in order, and the close, at the first fault
// or, when the peer closes, at the end of the bytes.
std::vector<CutEvent> ConnectionEvents(const uint8_t* data, size_t size, bool peerCloses = true);
std::string Describe(const std::vector<CutEvent>& events);

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_REFERENCE_CUT_H_
