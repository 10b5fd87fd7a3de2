/*
 * Turns arbitrary bytes and doubles into JSON text appended to the caller's string.
 * AppendJsonString copies plain ASCII, escapes what JSON reserves, and asks Utf8SequenceAt about
 * each byte from 0x80 up that starts a new step, so broken input is replaced instead of copied.
 * Numbers go through std::to_chars, which does not depend on the locale.
 */
#include "tools/common/json_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace zamu {
namespace {

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when none does (a stray
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut-off end).
size_t Utf8SequenceAt(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    // The bytes ED A0 80 would encode the surrogate U+D800; with the upper bound at 0x9F, A0 is
    // refused.
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // This must come before the reads below, which would otherwise run past the end on a cut-off
  // sequence.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void AppendJsonString(std::string* out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out += '"';
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons and the shift below.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const size_t length = Utf8SequenceAt(text, at);
      if (length == 0) {
        *out += "\\ufffd";
        // Only one byte is skipped, so the following one is judged afresh: E2 82 41 gives two
        // replacement characters and then "A".
        ++at;
      } else {
        out->append(text, at, length);
        at += length;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\b':
        *out += "\\b";
        break;
      case '\f':
        *out += "\\f";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
          out->append(escaped, sizeof escaped);
        } else {
          *out += c;
        }
    }
  }
  *out += '"';
}

std::string JsonString(const std::string& text) {
  std::string out;
  AppendJsonString(&out, text);
  return out;
}

void AppendJsonNumber(std::string* out, double number) {
  if (!std::isfinite(number)) {
    *out += "null";
    return;
  }
  char text[64];
  std::to_chars_result written;
  float narrow = static_cast<float>(number);
  // A float 0.1f widened to double is 0.10000000149011612; it survives the round trip through
  // float, so the shorter "0.1" is written.
  if (static_cast<double>(narrow) == number) {
    written = std::to_chars(text, text + sizeof text, narrow);
  } else {
    written = std::to_chars(text, text + sizeof text, number);
  }
  // to_chars writes no terminating null; written.ptr marks the end of the digits.
  out->append(text, written.ptr);
}

}  // namespace zamu
