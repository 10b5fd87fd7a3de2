// Small helpers of the module tests: scoped host values and waiting on a condition.
#ifndef ZAMU_TESTS_MODULE_TEST_SUPPORT_H_
#define ZAMU_TESTS_MODULE_TEST_SUPPORT_H_

#include <chrono>
#include <functional>
#include <thread>

#include "host/moa_types.h"
#include "stage/host.h"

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

// True once `done` holds; false when the deadline passes first. Polls every millisecond.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zamu

#endif  // ZAMU_TESTS_MODULE_TEST_SUPPORT_H_
