#include "host/encoding_converter.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "host/iconv_descriptor.h"
#include "host/lenient_iconv.h"

namespace zamu {
namespace {

// Shown by every converter that holds no result; never written, never freed. Wide enough to be
// the empty text in any encoding with code units up to wchar_t's.
alignas(wchar_t) const char kEmptyText[sizeof(wchar_t)] = {};

// Kept free at the end of every block for a terminator of the widest code unit (a zero wchar_t),
// so the result is terminated whatever the to-encoding and however full the block gets.
constexpr size_t kTerminatorRoom = sizeof(wchar_t);

// glibc's iconv has no "char" but takes "" for the locale's narrow encoding. Encoding names are
// case-insensitive for iconv, so "char" is too.
const char* IconvName(const char* name) {
  static const char kNarrow[] = "char";
  for (size_t i = 0;; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kNarrow[i]) return name;
    if (c == '\0') return "";
  }
}

// Copies `name` into `field`; refuses (leaving it empty) a missing name or one that doesn't fit.
template <size_t N>
bool StoreName(const char* name, char (&field)[N]) {
  field[0] = '\0';
  if (name == nullptr) return false;
  const size_t length = strnlen(name, N);
  if (length == N) return false;
  std::memcpy(field, name, length + 1);
  return true;
}

}  // namespace

EncodingConverter::EncodingConverter()
    : descriptor_(nullptr),
      toCode_(),
      fromCode_(),
      output_(const_cast<char*>(kEmptyText)),
      toRefused_(false),
      fromRefused_(false) {}

EncodingConverter::~EncodingConverter() {
  ResetOutput();
  CloseDescriptor();
}

bool EncodingConverter::SetToCode(const char* name) {
  toRefused_ = !StoreName(name, toCode_);
  return !toRefused_;
}

bool EncodingConverter::SetFromCode(const char* name) {
  fromRefused_ = !StoreName(name, fromCode_);
  return !fromRefused_;
}

iconv_t EncodingConverter::OpenDescriptor() {
  CloseDescriptor();
  if (toRefused_ || fromRefused_) return kIconvFailed;
  iconv_t opened = iconv_open(IconvName(toCode_), IconvName(fromCode_));
  // A failed open is not kept: the field holds an open descriptor or none.
  if (opened != kIconvFailed) descriptor_ = opened;
  return opened;
}

void EncodingConverter::Convert(const void* input, size_t length, int factor) {
  ResetOutput();
  if (length != 0) ConvertInto(input, length, factor);
}

void EncodingConverter::ConvertInto(const void* input, size_t length, int factor) {
  ResetOutput();  // a block still held here would otherwise be lost
  if (descriptor_ == nullptr) OpenDescriptor();
  if (descriptor_ == nullptr) return;  // the pair can't be opened: the empty text stays
  if (input == nullptr || factor <= 0) return;
  const size_t scale = static_cast<size_t>(factor);
  if (length > SIZE_MAX / scale) return;
  const size_t blockSize = length * scale;
  if (blockSize <= kTerminatorRoom) return;  // no room for any character: the empty text

  char* block = new (std::nothrow) char[blockSize];
  if (block == nullptr) return;  // nothing may escape into the host; the empty text stays
  const size_t written =
      ConvertLeniently(descriptor_, IconvName(toCode_), IconvName(fromCode_),
                       static_cast<const char*>(input), length, block, blockSize - kTerminatorRoom);
  std::memset(block + written, 0, kTerminatorRoom);
  output_ = block;
}

void EncodingConverter::ResetOutput() {
  if (output_ != kEmptyText) {
    delete[] output_;
    output_ = const_cast<char*>(kEmptyText);
  }
}

void EncodingConverter::CloseDescriptor() {
  if (descriptor_ != nullptr) {
    iconv_close(descriptor_);
    descriptor_ = nullptr;
  }
}

}  // namespace zamu
