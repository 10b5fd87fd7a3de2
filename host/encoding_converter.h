// Converts one text from one named encoding to another through iconv, into a block it owns.
// "char" names the process's narrow (locale) encoding, "wchar_t" its wide characters.
#ifndef ZAMU_HOST_ENCODING_CONVERTER_H_
#define ZAMU_HOST_ENCODING_CONVERTER_H_

#include <iconv.h>

#include <cstddef>

namespace zamu {

class EncodingConverter {
 public:
  EncodingConverter();
  ~EncodingConverter();

  EncodingConverter(const EncodingConverter&) = delete;
  EncodingConverter& operator=(const EncodingConverter&) = delete;

  // Names the encodings ("char" in any case is the narrow one). A name longer than 255 bytes is
  // refused: false, the name is left empty, and no descriptor opens until a valid name is set.
  bool SetToCode(const char* name);
  bool SetFromCode(const char* name);

  // Closes any open descriptor and opens one for the current names; conversions use that pair
  // until the next open, whatever names are set meanwhile. Answers (iconv_t)-1 when the pair
  // can't be opened; then none is open and conversions leave the empty text.
  iconv_t OpenDescriptor();

  // Drops any previous result, then converts `length` bytes (the input's terminator included)
  // into a block of length * factor bytes. Length 0 leaves the empty text and opens nothing.
  void Convert(const void* input, size_t length, int factor);

  // The conversion step of Convert; expects no result to be held (call ResetOutput first).
  void ConvertInto(const void* input, size_t length, int factor);

  // Frees the result block, if any; the output is the empty text again.
  void ResetOutput();

  void CloseDescriptor();

  // Always a zero-terminated text in the to-encoding (the empty text when there is no result).
  const char* Output() const { return output_; }

 private:
  static constexpr size_t kNameCapacity = 256;  // 255 bytes and the terminator

  iconv_t descriptor_;  // nullptr while none is open
  char toCode_[kNameCapacity];
  char fromCode_[kNameCapacity];
  // The pair the open descriptor was opened for, as iconv took the names.
  char openedToCode_[kNameCapacity];
  char openedFromCode_[kNameCapacity];
  char* output_;  // the shared empty text, or a block this converter owns
  bool toRefused_;
  bool fromRefused_;
};

}  // namespace zamu

#endif  // ZAMU_HOST_ENCODING_CONVERTER_H_
