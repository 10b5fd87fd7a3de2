// Fuzz target: the text converter with arbitrary encoding names, bytes and factors. Whatever it
// is given, its output is a text that ends within the block it owns (the block being length *
// factor bytes), a repeated conversion gives the same text, and nothing leaks.
//
// Input: one mode byte, the from-name up to a line feed, the to-name up to a line feed, then
// the bytes to convert (their length is the length passed, terminator or not).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/encoding_converter.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZAMU_FUZZ_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAMU_FUZZ_HAVE_ASAN 1
#endif
#endif

#ifdef ZAMU_FUZZ_HAVE_ASAN
// The AddressSanitizer runtime knows each block's size (declared here: not every compiler
// ships the header).
extern "C" int __sanitizer_get_ownership(const volatile void* pointer);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace zamu {
namespace fuzz {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "encoding converter: %s\n", what);
  std::abort();
}

struct Input {
  int factor;
  bool viaConvertInto;  // ResetOutput and ConvertInto, as some callers do, instead of Convert
  bool reopen;          // OpenDescriptor twice, or not at all (ConvertInto then opens)
  bool skipOpen;
  std::string from;
  std::string to;
  std::string text;
};

std::string TakeLine(const uint8_t*& data, const uint8_t* end) {
  const uint8_t* newline = static_cast<const uint8_t*>(std::memchr(data, '\n', end - data));
  const uint8_t* stop = newline != nullptr ? newline : end;
  std::string line(reinterpret_cast<const char*>(data), stop - data);
  data = newline != nullptr ? newline + 1 : end;
  return line;
}

Input Parse(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  Input input{};
  const uint8_t mode = size > 0 ? *data++ : 0;
  input.factor = 1 + (mode & 7);
  input.viaConvertInto = (mode & 0x08) != 0;
  input.reopen = (mode & 0x10) != 0;
  input.skipOpen = (mode & 0x20) != 0;
  input.from = TakeLine(data, end);
  input.to = TakeLine(data, end);
  input.text.assign(reinterpret_cast<const char*>(data), end - data);
  return input;
}

const char* SharedEmptyText() {
  static const EncodingConverter unused;
  return unused.Output();
}

// The text as callers read it: up to its first zero byte, which must lie within the block.
std::string CheckedText(const EncodingConverter& converter, size_t length, int factor) {
  const char* out = converter.Output();
  if (out == nullptr) Fail("null output");
  if (out == SharedEmptyText()) {
    if (out[0] != '\0') Fail("shared empty text is not empty");
    return {};
  }
  const size_t block = length * static_cast<size_t>(factor);
#ifdef ZAMU_FUZZ_HAVE_ASAN
  if (__sanitizer_get_ownership(out) && __sanitizer_get_allocated_size(out) != block) {
    Fail("output block is not length * factor bytes");
  }
#endif
  const void* zero = std::memchr(out, '\0', block);
  if (zero == nullptr) Fail("output not zero-terminated within its block");
  return std::string(out, static_cast<const char*>(zero) - out);
}

std::string ConvertOnce(EncodingConverter& converter, const Input& input) {
  const size_t length = input.text.size();
  if (input.viaConvertInto) {
    converter.ResetOutput();
    if (length != 0) converter.ConvertInto(input.text.data(), length, input.factor);
  } else {
    converter.Convert(input.text.data(), length, input.factor);
  }
  return CheckedText(converter, length, input.factor);
}

void Run(const Input& input) {
  EncodingConverter converter;
  converter.SetFromCode(input.from.c_str());
  converter.SetToCode(input.to.c_str());
  if (!input.skipOpen) converter.OpenDescriptor();
  if (input.reopen) converter.OpenDescriptor();
  const std::string first = ConvertOnce(converter, input);
  // A second conversion on the same converter frees the first block and starts from the
  // initial state, so it gives the same text.
  if (ConvertOnce(converter, input) != first) Fail("second conversion differs");
  converter.CloseDescriptor();  // the next conversion opens again from the names
  if (ConvertOnce(converter, input) != first) Fail("conversion after reopening differs");
}

}  // namespace
}  // namespace fuzz
}  // namespace zamu

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zamu::fuzz::Run(zamu::fuzz::Parse(data, size));
  return 0;
}
