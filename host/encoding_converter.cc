#include "host/encoding_converter.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "host/iconv_descriptor.h"
#include "host/lenient_iconv.h"

namespace zamu {
namespace {

// The widest code unit of any encoding: UTF-32's. A wchar_t is as wide on Linux but only half
// as wide on Windows, so it can't stand for it.
constexpr size_t kWidestCodeUnit = 4;

// Shown by every converter that holds no result; never written, never freed. Wide enough to be
// the empty text in any encoding.
alignas(kWidestCodeUnit) const char kEmptyText[kWidestCodeUnit] = {};

// Kept free at the end of every block for a terminator of the widest code unit, so the result
// is terminated whatever the to-encoding and however full the block gets.
constexpr size_t kTerminatorRoom = kWidestCodeUnit;

// glibc's iconv has no "char" but takes "" for the locale's narrow encoding. Encoding names are
// case-insensitive for iconv, so "char" is too, and it keeps any suffix ("char//IGNORE" is
// "//IGNORE"). Answers the name as iconv takes it: `name` itself, or a part of it.
const char* IconvName(const char* name) {
  static const char kNarrow[] = "char";
  for (size_t i = 0; i + 1 < sizeof kNarrow; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kNarrow[i]) return name;
  }
  const char* rest = name + sizeof kNarrow - 1;
  return rest[0] == '\0' || (rest[0] == '/' && rest[1] == '/') ? rest : name;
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
      openedToCode_(),
      openedFromCode_(),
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
  if (opened == kIconvFailed) return opened;
  descriptor_ = opened;
  // The repairing path must convert between the same pair, whatever names are set later.
  StoreName(IconvName(toCode_), openedToCode_);
  StoreName(IconvName(fromCode_), openedFromCode_);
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
  if (blockSize < kTerminatorRoom) return;  // no room for the widest terminator: the empty text
  // A block of exactly that size keeps only half of it: a byte-order mark or a narrow text still
  // fits the rest, and an encoding with four-byte units writes nothing there, so its whole block
  // stays zero.
  const size_t room = blockSize > kTerminatorRoom ? kTerminatorRoom : kTerminatorRoom / 2;

  char* block = new (std::nothrow) char[blockSize];
  if (block == nullptr) return;  // nothing may escape into the host; the empty text stays
  const size_t written =
      ConvertLeniently(descriptor_, openedToCode_, openedFromCode_, static_cast<const char*>(input),
                       length, block, blockSize - room);
  std::memset(block + written, 0, blockSize - written);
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
