/*
 * Turns a page's binary report into touches and packs the ids for new touches into the reply.
 * Decoding checks length, kind and count before it reads any entry, then the time, positions and
 * keys, and fills the caller's report only when all of these pass. Integers are assembled byte by
 * byte, so neither the host's byte order nor the buffer's alignment matters to them.
 */
#include "tools/touch_tracker/page_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zamu {
namespace touch {
namespace {

constexpr unsigned char kReportKind = 1;
constexpr unsigned char kIdsKind = 2;

uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float ReadF32(const unsigned char* p) {
  uint32_t bits = ReadU32(p);
  float value;
  // memcpy carries the bit pattern over without breaking the aliasing rules.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ReadF64(const unsigned char* p) {
  uint64_t bits = static_cast<uint64_t>(ReadU32(p)) | static_cast<uint64_t>(ReadU32(p + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendU32(std::string& out, uint32_t v) {
  // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A position inside the area; denormals become 0, so that no position is a near-zero bit
// pattern (the frame encoder relies on positions being ordinary numbers in 0..1).
float Clamped(float v) {
  if (std::fpclassify(v) == FP_SUBNORMAL) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

bool DecodeReport(const std::string& bytes, PageReport* out, std::string* why) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < kReportHeaderBytes || bytes.size() > kMaxReportBytes) {
    *why = "a message of " + std::to_string(bytes.size()) + " bytes is no report";
    return false;
  }
  if (p[0] != kReportKind) {
    *why = "unknown message kind " + std::to_string(p[0]);
    return false;
  }
  const size_t count = p[1];
  // The count must account for the exact size: 2 touches need 12 + 2 * 12 = 36 bytes. The entry
  // reads below rely on this and check no bounds themselves.
  if (bytes.size() != kReportHeaderBytes + count * kReportEntryBytes) {
    *why = "a report of " + std::to_string(count) + " touches in " + std::to_string(bytes.size()) +
           " bytes";
    return false;
  }
  const double time = ReadF64(p + 4);
  if (!std::isfinite(time)) {
    *why = "the report's time is not a number";
    return false;
  }
  PageReport report;
  report.timeMs = time;
  report.touches.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* entry = p + kReportHeaderBytes + i * kReportEntryBytes;
    ReportedTouch touch{ReadU32(entry), ReadF32(entry + 4), ReadF32(entry + 8)};
    // NaN has to be caught before the clamp, which would pass it on; an infinity becomes 0 or 1.
    if (std::isnan(touch.x) || std::isnan(touch.y)) {
      *why = "touch " + std::to_string(touch.key) + " has a position that is not a number";
      return false;
    }
    touch.x = Clamped(touch.x);
    touch.y = Clamped(touch.y);
    report.touches.push_back(touch);
  }
  std::vector<uint32_t> keys;
  keys.reserve(count);
  for (const ReportedTouch& t : report.touches) keys.push_back(t.key);
  // Sorting a copy of the keys puts duplicates side by side and leaves the touches in the page's
  // order.
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
    *why = "a report names a touch twice";
    return false;
  }
  *out = std::move(report);
  return true;
}

std::string EncodeIds(const std::vector<std::pair<uint32_t, int32_t>>& ids) {
  // The count has one byte, so pairs past the 255th are dropped; 2 pairs make 4 + 2 * 8 = 20
  // bytes.
  const size_t count = std::min<size_t>(ids.size(), 255);
  std::string out;
  out.reserve(4 + 8 * count);
  out.push_back(static_cast<char>(kIdsKind));
  out.push_back(static_cast<char>(count));
  out.append(2, '\0');
  for (size_t i = 0; i < count; ++i) {
    AppendU32(out, ids[i].first);
    AppendU32(out, static_cast<uint32_t>(ids[i].second));
  }
  return out;
}

}  // namespace touch
}  // namespace zamu
