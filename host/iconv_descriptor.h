// Owns one iconv descriptor for the helper conversions that repair what a plain iconv call
// stops at.
#ifndef ZAMU_HOST_ICONV_DESCRIPTOR_H_
#define ZAMU_HOST_ICONV_DESCRIPTOR_H_

#include <iconv.h>

namespace zamu {

inline const iconv_t kIconvFailed = reinterpret_cast<iconv_t>(-1);

class IconvDescriptor {
 public:
  IconvDescriptor() = default;
  IconvDescriptor(const char* toCode, const char* fromCode)
      : descriptor_(iconv_open(toCode, fromCode)) {}
  ~IconvDescriptor() {
    if (valid()) iconv_close(descriptor_);
  }

  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;

  bool valid() const { return descriptor_ != kIconvFailed; }
  iconv_t get() const { return descriptor_; }

  // Back to the initial shift state, dropping any partial state.
  void ResetState() {
    if (valid()) iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  iconv_t descriptor_ = kIconvFailed;
};

}  // namespace zamu

#endif  // ZAMU_HOST_ICONV_DESCRIPTOR_H_
