/*
 * Turns the bytes a socket has ready into whole frames. Each read appends behind the unfinished
 * frame at the front of the buffer, then Cut passes the complete frames on and slides the
 * remainder back to the front. Once ReadAvailable has answered false the cutter must not be used
 * again, since a rejected stream leaves its bytes uncompacted in the buffer.
 */
#include "bench/plain_frame_cutter.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/tracker_server/frame_builder.h"
#include "tracker/end_marker_search.h"

namespace zamu {
namespace bench {

// bytes must equal 4 + 24 * frame[0], which Cut ensures for its frames: the block is sized from
// the count but filled by length, and fewer than 4 bytes would wrap the copy size.
TrackerEvent* PlainFrameRecord(const uint8_t* frame, size_t bytes) {
  const int32_t count = frame[0];
  auto* record = static_cast<TrackerEvent*>(std::malloc(FrameEventSize(count)));
  if (record == nullptr) return nullptr;
  record->CID = 1;
  record->CMD = kCmdFrame;
  record->count = count;
  std::memcpy(record->samples, frame + 4, bytes - 4);
  return record;
}

// Cut keeps at most kMaxFrameBytes, so a full read always fits behind them.
PlainFrameCutter::PlainFrameCutter() : buffer_(kMaxFrameBytes + kReadBytes) {}

bool PlainFrameCutter::ReadAvailable(int fd, const FrameSink& sink) {
  for (;;) {
    const ssize_t received = ::recv(fd, buffer_.data() + held_, kReadBytes, MSG_DONTWAIT);
    if (received == 0) return false;  // the peer closed
    if (received < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;  // drained
      return false;
    }
    held_ += static_cast<size_t>(received);
    bytes_.store(bytes_.load(std::memory_order_relaxed) + static_cast<uint64_t>(received),
                 std::memory_order_relaxed);  // one writer
    if (!Cut(sink)) return false;
  }
}

bool PlainFrameCutter::Cut(const FrameSink& sink) {
  const size_t marker = sizeof kFrameMarker;
  uint8_t* data = buffer_.data();
  size_t start = 0;
  while (held_ - searched_ >= marker) {
    const uint8_t* found = FindEndMarker(data + searched_, data + held_);
    if (found == nullptr) break;
    const size_t end = static_cast<size_t>(found - data);
    const size_t length = end - start;
    if (length + marker > kMaxFrameBytes) return false;
    if (length > 0) {  // a marker alone is no frame
      // A count of 2 needs 4 + 48 = 52 bytes; marker bytes inside a sample would cut the frame
      // early and fail here.
      if (length != 4 + 24 * static_cast<size_t>(data[start])) return false;
      frames_.store(frames_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      if (sink) sink(data + start, length);
    }
    start = end + marker;
    searched_ = start;
  }
  const size_t left = held_ - start;
  if (left > kMaxFrameBytes) return false;
  if (start > 0) std::memmove(data, data + start, left);
  held_ = left;
  // The marker may already have begun among the last three bytes kept.
  searched_ = left >= marker ? left - (marker - 1) : 0;
  return true;
}

}  // namespace bench
}  // namespace zamu
