// Page reports written byte by byte, as the page's script writes them.
#ifndef ZAMU_TESTS_TOUCH_TRACKER_REPORT_BYTES_H_
#define ZAMU_TESTS_TOUCH_TRACKER_REPORT_BYTES_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zamu {
namespace touch {

struct TouchAt {
  uint32_t key;
  float x, y;
};

// Lowest byte first, whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01.
inline void PutBits(std::string& out, uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// 12 bytes of head and 12 per touch: one touch makes 24 bytes. The count has a single byte, so 255
// touches are the limit.
inline std::string ReportBytes(double timeMs, const std::vector<TouchAt>& touches) {
  std::string out;
  out.push_back(1);
  out.push_back(static_cast<char>(touches.size()));
  out.append(2, '\0');
  uint64_t time;
  // Copies the bit pattern; a cast to uint64_t would convert the value.
  std::memcpy(&time, &timeMs, sizeof time);
  PutBits(out, time, 8);
  for (const TouchAt& t : touches) {
    uint32_t x, y;
    std::memcpy(&x, &t.x, 4);
    std::memcpy(&y, &t.y, 4);
    PutBits(out, t.key, 4);
    PutBits(out, x, 4);
    PutBits(out, y, 4);
  }
  return out;
}

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TESTS_TOUCH_TRACKER_REPORT_BYTES_H_
