// Small helpers of the module tests: scoped host values and comparing them.
#ifndef ZAMU_TESTS_MODULE_TEST_SUPPORT_H_
#define ZAMU_TESTS_MODULE_TEST_SUPPORT_H_

#include <string>

#include "host/moa_types.h"
#include "stage/host.h"
#include "tests/support/wait_until.h"

namespace zamu {

// Releases a host value when it goes out of scope.
class ScopedValue {
 public:
  ScopedValue(stage::Host& host, HostValue value) : host_(host), value_(value) {}
  ~ScopedValue() { host_.Release(value_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

  HostValue get() const { return value_; }

 private:
  stage::Host& host_;
  HostValue value_;
};

inline bool SameValue(HostValue a, HostValue b) {
  return a.word[0] == b.word[0] && a.word[1] == b.word[1];
}

// The interface description as a new object hands it out: converted from the C locale's ASCII
// to UTF-8, where each marker byte (invalid in ASCII) becomes its Latin-1 character.
inline std::string ExpectedInterfaceUtf8() {
  const std::string marker = "\xC2\xA1\xC3\xA1";
  return marker +
         "common\r-Interface:STRING\r+Directorcode:STRING\r-Pointer:LONG_PTR\r"
         "-Ppointer:LONG_PTR\r" +
         marker +
         "VEV\rOpen(hostname:STRING):INT\rReactor_Run():INT\r-IID:GUID\r"
         "#ScriptObject:SCRIPT\r#OnData:Symbol\r-CIDcount:INT\r-ConnectionList:LIST\r";
}

}  // namespace zamu

#endif  // ZAMU_TESTS_MODULE_TEST_SUPPORT_H_
