#include "host/lenient_iconv.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "host/iconv_descriptor.h"

namespace zamu {
namespace {

constexpr size_t kIconvError = static_cast<size_t>(-1);

// Code points as four little-endian bytes each: every decoder can produce them and every encoder
// take them, so the repairing path runs from-encoding -> code points -> to-encoding.
constexpr const char kCodePoints[] = "UCS-4LE";
constexpr size_t kCodePointSize = 4;

// Code points decoded per round of the repairing path.
constexpr size_t kChunkCodePoints = 256;

struct Output {
  char* next;
  size_t left;
};

void StoreCodePoint(uint32_t code, char (&bytes)[kCodePointSize]) {
  for (size_t i = 0; i < kCodePointSize; ++i) bytes[i] = static_cast<char>(code >> (8 * i));
}

// Bytes of one code unit of an encoding: 1 for narrow ones, 2 or 4 for wide ones. Measured as
// the growth from one "a" to two, so that a byte-order mark does not count.
size_t UnitWidth(const char* code) {
  IconvDescriptor encoder(code, kCodePoints);
  if (!encoder.valid()) return 1;
  auto encodedSize = [&encoder](size_t letters) -> size_t {
    char in[2 * kCodePointSize] = {'a', 0, 0, 0, 'a', 0, 0, 0};
    char out[64];
    char* inNext = in;
    size_t inLeft = letters * kCodePointSize;
    char* outNext = out;
    size_t outLeft = sizeof out;
    encoder.ResetState();
    if (iconv(encoder.get(), &inNext, &inLeft, &outNext, &outLeft) == kIconvError) return 0;
    return static_cast<size_t>(outNext - out);
  };
  const size_t one = encodedSize(1);
  const size_t two = encodedSize(2);
  return (one > 0 && two > one) ? two - one : 1;
}

// The second half of the repairing path: code points into the to-encoding, "?" for those it
// lacks. One descriptor for the whole text keeps shift states and byte-order marks right.
class Encoder {
 public:
  Encoder(const char* toCode, Output* out) : descriptor_(toCode, kCodePoints), out_(out) {}

  bool valid() const { return descriptor_.valid(); }

  // Answers false once the output is full.
  bool Put(const char* codes, size_t size) {
    char* next = const_cast<char*>(codes);  // iconv's signature is not const-correct
    size_t left = size;
    while (left > 0) {
      if (iconv(descriptor_.get(), &next, &left, &out_->next, &out_->left) != kIconvError) break;
      if (errno != EILSEQ) return false;  // E2BIG
      // With a "//IGNORE" target iconv skips the character itself and still reports EILSEQ.
      if (left < kCodePointSize) break;
      char questionMark[kCodePointSize];
      StoreCodePoint('?', questionMark);
      char* markNext = questionMark;
      size_t markLeft = sizeof questionMark;
      if (iconv(descriptor_.get(), &markNext, &markLeft, &out_->next, &out_->left) == kIconvError &&
          errno != EILSEQ) {  // a target without "?" just loses the character
        return false;
      }
      next += kCodePointSize;
      left -= kCodePointSize;
    }
    return true;
  }

  // Back to the initial shift state at the end of the text.
  void Finish() { iconv(descriptor_.get(), nullptr, nullptr, &out_->next, &out_->left); }

 private:
  IconvDescriptor descriptor_;
  Output* out_;
};

// Converts the whole text again, replacing what is bad. False, with nothing written, when the
// helper descriptors can't be opened.
bool ConvertThroughCodePoints(const char* toCode, const char* fromCode, const char* in,
                              size_t inSize, Output* out) {
  IconvDescriptor decoder(kCodePoints, fromCode);
  Encoder encoder(toCode, out);
  if (!decoder.valid() || !encoder.valid()) return false;
  const size_t unit = UnitWidth(fromCode);

  char* inNext = const_cast<char*>(in);
  size_t inLeft = inSize;
  char codes[kChunkCodePoints * kCodePointSize];
  for (;;) {
    char* codesNext = codes;
    size_t codesLeft = sizeof codes;
    const bool decodedAll =
        iconv(decoder.get(), &inNext, &inLeft, &codesNext, &codesLeft) != kIconvError;
    const int error = errno;
    if (!encoder.Put(codes, static_cast<size_t>(codesNext - codes))) return true;  // full
    if (decodedAll) break;
    if (error == E2BIG) continue;  // the chunk was full; decode on

    // Invalid (or incomplete) input: a narrow byte is taken as its ISO-8859-1 character; a
    // bad unit of a wide encoding becomes "?" as a whole, so what follows stays aligned.
    char replacement[kCodePointSize];
    StoreCodePoint(unit == 1 ? static_cast<unsigned char>(*inNext) : '?', replacement);
    if (!encoder.Put(replacement, sizeof replacement)) return true;
    const size_t skipped = std::min(unit, inLeft);
    inNext += skipped;
    inLeft -= skipped;
  }
  encoder.Finish();
  return true;
}

}  // namespace

size_t ConvertLeniently(iconv_t descriptor, const char* toCode, const char* fromCode,
                        const char* in, size_t inSize, char* out, size_t outSize) {
  // The plain conversion: one call, enough for every text without a bad character. The
  // descriptor may have been left mid-state by an earlier, truncated conversion.
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char* inNext = const_cast<char*>(in);
  size_t inLeft = inSize;
  Output plain{out, outSize};
  if (iconv(descriptor, &inNext, &inLeft, &plain.next, &plain.left) == kIconvError &&
      errno != E2BIG) {
    // A bad character: start over on the path that can replace it.
    Output repaired{out, outSize};
    if (ConvertThroughCodePoints(toCode, fromCode, in, inSize, &repaired)) {
      return static_cast<size_t>(repaired.next - out);
    }
  }
  iconv(descriptor, nullptr, nullptr, &plain.next, &plain.left);  // end in the initial state
  return static_cast<size_t>(plain.next - out);
}

}  // namespace zamu
