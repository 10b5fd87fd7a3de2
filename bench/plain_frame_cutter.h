// The baseline receiver's framing: reads whatever a socket has with 64 KiB non-blocking reads
// and cuts it at the same end marker with the fastest search at hand (a vector compare of all
// four bytes), with the same size rules as the module. Frames go to a sink, borrowed.
#ifndef ZAMU_BENCH_PLAIN_FRAME_CUTTER_H_
#define ZAMU_BENCH_PLAIN_FRAME_CUTTER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {

// The baselines' event record for a frame (count byte first, marker excluded): one heap block
// with the samples copied, as the format requires. Free it with std::free; null without memory.
TrackerEvent* PlainFrameRecord(const uint8_t* frame, size_t bytes);

class PlainFrameCutter {
 public:
  static constexpr size_t kReadBytes = 64 * 1024;
  static constexpr size_t kMaxFrameBytes = 8192;  // marker included, as the module allows

  // frame points at the count byte; bytes excludes the marker. Borrowed for the call.
  using FrameSink = std::function<void(const uint8_t* frame, size_t bytes)>;

  PlainFrameCutter();

  // Reads until the socket has nothing more and hands every complete frame to `sink` (null:
  // frames are only counted). False when the peer closed, a read failed, or the stream broke
  // the framing rules.
  bool ReadAvailable(int fd, const FrameSink& sink);

  // Totals so far; other threads may read them while the reader runs.
  uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
  uint64_t frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  // Cuts what has been read so far; false on a frame of the wrong size or too long a frame.
  bool Cut(const FrameSink& sink);

  std::vector<uint8_t> buffer_;  // an unfinished frame, then the bytes of the last read
  size_t held_ = 0;              // bytes in buffer_
  size_t searched_ = 0;          // the marker cannot start before this offset
  std::atomic<uint64_t> bytes_{0};
  std::atomic<uint64_t> frames_{0};
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_PLAIN_FRAME_CUTTER_H_
