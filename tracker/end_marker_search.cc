#include "tracker/end_marker_search.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zamu {
namespace {

// The marker's bytes repeated in every byte of a word.
constexpr uint64_t Spread(uint8_t byte) { return 0x0101010101010101ULL * byte; }

// High bit of every byte that is zero, and of no other.
inline uint64_t ZeroBytes(uint64_t v) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Byte by byte, for the few positions at the end of a run.
const uint8_t* FindBytewise(const uint8_t* p, const uint8_t* end) {
  for (; end - p >= kEndMarkerBytes; ++p) {
    if (std::memcmp(p, kEndMarker, kEndMarkerBytes) == 0) return p;
  }
  return nullptr;
}

}  // namespace

const uint8_t* FindEndMarkerPortable(const uint8_t* begin, const uint8_t* end) {
  const uint8_t* p = begin;
  // Eight start positions at a time; each needs its own byte and the three after it.
  constexpr std::ptrdiff_t kStep = 8;
  while (end - p >= kStep + kEndMarkerBytes - 1) {
    const uint64_t hits = ZeroBytes(Load64(p) ^ Spread(kEndMarker[0])) &
                          ZeroBytes(Load64(p + 1) ^ Spread(kEndMarker[1])) &
                          ZeroBytes(Load64(p + 2) ^ Spread(kEndMarker[2])) &
                          ZeroBytes(Load64(p + 3) ^ Spread(kEndMarker[3]));
    if (hits != 0) return FindBytewise(p, p + kStep + kEndMarkerBytes - 1);
    p += kStep;
  }
  return FindBytewise(p, end);
}

#if defined(__SSE2__)

const uint8_t* FindEndMarker(const uint8_t* begin, const uint8_t* end) {
  const uint8_t* p = begin;
  constexpr std::ptrdiff_t kStep = 16;
  const __m128i m0 = _mm_set1_epi8(static_cast<char>(kEndMarker[0]));
  const __m128i m1 = _mm_set1_epi8(static_cast<char>(kEndMarker[1]));
  const __m128i m2 = _mm_set1_epi8(static_cast<char>(kEndMarker[2]));
  const __m128i m3 = _mm_set1_epi8(static_cast<char>(kEndMarker[3]));
  while (end - p >= kStep + kEndMarkerBytes - 1) {
    const __m128i hits = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m0),
                      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), m1)),
        _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), m2),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), m3)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += kStep;
  }
  return FindEndMarkerPortable(p, end);
}

#else

const uint8_t* FindEndMarker(const uint8_t* begin, const uint8_t* end) {
  return FindEndMarkerPortable(begin, end);
}

#endif

}  // namespace zamu
