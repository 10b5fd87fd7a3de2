/*
 * Turns raw sample bytes into the words a diagnostic prints: field names found from byte
 * positions, hex text and readable floats, with a test for the end marker besides. The functions
 * share only the constant name table, whose order must match the 4-byte fields on the wire.
 */
#include "tools/stream_check/sample_layout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zamu {
namespace {

constexpr const char* kFieldNames[] = {"id", "x", "y", "dx", "dy", "accel"};
constexpr int kFieldBytes = 4;

}  // namespace

const char* SampleFieldAt(int byteInSample) {
  if (byteInSample < 0 || byteInSample >= kSampleBytes) return "";
  return kFieldNames[byteInSample / kFieldBytes];
}

std::string SampleFieldsSpanned(int firstByte, int length) {
  std::string names;
  int last = firstByte + length - 1;
  // A span that runs past the sample ends at its last byte, so field never exceeds 5. Bytes 6 to 9
  // (firstByte 6, length 4) give fields 1 and 2: "x, y".
  if (last >= kSampleBytes) last = kSampleBytes - 1;
  for (int field = firstByte / kFieldBytes; field <= last / kFieldBytes; ++field) {
    if (!names.empty()) names += ", ";
    names += kFieldNames[field];
  }
  return names;
}

std::string HexBytes(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

bool IsEndMarker(const uint8_t* bytes) { return std::memcmp(bytes, kEndMarker, kMarkerBytes) == 0; }

std::string FloatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace zamu
