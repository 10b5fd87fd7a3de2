// The receive cut as the handler first did it, one byte at a time through the receive buffer:
// make room, commit the byte, check the size limit, test the last four bytes for the end
// marker, parse. Kept as the oracle that the run-based FrameCutter must match byte for byte:
// the same frames, markers and close, at the same stream offsets.
#ifndef ZAMU_TESTS_TRACKER_ONE_BYTE_MODEL_H_
#define ZAMU_TESTS_TRACKER_ONE_BYTE_MODEL_H_

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tracker/buffer_basic.h"
#include "tracker/frame_cutter.h"

namespace zamu {
namespace testing_util {

class OneByteModel {
 public:
  OneByteModel() { buffer_.Reserve(FrameCutter::kMaxFrameBytes); }

  // The same contract as FrameCutter::Consume.
  template <class Sink>
  bool Consume(const uint8_t* data, int32_t size, Sink& sink) {
    for (int32_t i = 0; i < size; ++i, ++offset_) {
      if (closed_) return false;
      if (buffer_.EnsureRoom(1) != 1) return Close(sink, StreamFault::kOutOfMemory, 0, 0);
      *buffer_.GetWritePtr() = data[i];
      buffer_.AdvanceWrite(1);
      if (buffer_.GetUnread() > FrameCutter::kMaxFrameBytes) {
        return Close(sink, StreamFault::kOverlong, 0, 0);
      }
      if (buffer_.GetUnread() < kEndMarkerBytes ||
          std::memcmp(buffer_.GetWritePtr() - kEndMarkerBytes, kEndMarker, kEndMarkerBytes) != 0) {
        continue;
      }
      buffer_.AdvanceWrite(-kEndMarkerBytes);
      const int32_t frameBytes = buffer_.GetUnread();
      if (frameBytes == 0) {
        sink.OnEmptyMarker(frameOffset_);
      } else {
        const int32_t count = *buffer_.GetReadPtr();
        buffer_.AdvanceRead(FrameCutter::kHeaderBytes);
        if (buffer_.GetUnread() != FrameCutter::kSampleBytes * count) {
          return Close(sink, StreamFault::kSizeMismatch, count, frameBytes);
        }
        if (!sink.OnFrame(count, buffer_.GetReadPtr(), frameOffset_)) {
          return Close(sink, StreamFault::kOutOfMemory, 0, 0);
        }
        buffer_.Reset();
      }
      frameOffset_ = offset_ + 1;
    }
    return !closed_;
  }

  // Bytes of the unfinished frame held in the buffer.

  template <class Sink>
  bool Close(Sink& sink, StreamFault fault, int32_t count, int32_t frameBytes) {
    closed_ = true;
    buffer_.Reset();
    sink.OnClose({fault, offset_, frameOffset_, count, frameBytes});
    return false;
  }

  int32_t held() { return buffer_.GetUnread(); }

 private:
  BUFFER_BASIC buffer_;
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

}  // namespace testing_util
}  // namespace zamu

#endif  // ZAMU_TESTS_TRACKER_ONE_BYTE_MODEL_H_
