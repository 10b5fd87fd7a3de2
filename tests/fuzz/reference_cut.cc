/*
 * Models the connection one byte at a time: bytes gather in a buffer until it ends with the
 * marker, then what precedes the marker becomes a frame event or, if its size is wrong, a close
 * that ends the list.
 */
#include "tests/fuzz/reference_cut.h"

namespace zamu {
namespace fuzz {
namespace {

constexpr size_t kMaxBuffered = 8192;
constexpr size_t kSampleBytes = 24;
constexpr size_t kHeaderBytes = 4;
const std::string kMarker("\x43\x43\x56\x00", 4);

std::vector<CutEvent> Closed(std::vector<CutEvent> events) {
  events.push_back({2, 0, {}});
  return events;
}

}  // namespace

std::vector<CutEvent> ReferenceCut(const uint8_t* data, size_t size, bool peerCloses) {
  std::vector<CutEvent> events = {{0, 0, {}}};
  std::string pending;
  for (size_t i = 0; i < size; ++i) {
    pending.push_back(static_cast<char>(data[i]));
    // Tested before the marker, so a marker whose last byte is the 8193rd still closes.
    if (pending.size() > kMaxBuffered) return Closed(std::move(events));
    if (pending.size() < kMarker.size() ||
        pending.compare(pending.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      continue;
    }
    const std::string frame = pending.substr(0, pending.size() - kMarker.size());
    pending.clear();
    if (frame.empty()) continue;  // a marker right after a marker is no frame
    const size_t count = static_cast<uint8_t>(frame[0]);
    // The count is the first byte alone: 2 needs 4 + 48 = 52 bytes here. A marker inside the
    // samples cuts the frame short, which also fails this test.
    if (frame.size() != kHeaderBytes + kSampleBytes * count) return Closed(std::move(events));
    events.push_back({3, static_cast<int32_t>(count), frame.substr(kHeaderBytes)});
  }
  return peerCloses ? Closed(std::move(events)) : events;
}

std::string Describe(const std::vector<CutEvent>& events) {
  std::string text;
  for (const CutEvent& event : events) {
    text += "CMD " + std::to_string(event.cmd);
    if (event.cmd == 3) text += " (" + std::to_string(event.count) + " samples)";
    text += "; ";
  }
  return text;
}

}  // namespace fuzz
}  // namespace zamu
