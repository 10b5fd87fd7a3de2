// The owner of a host value that the script side makes while a host call may throw: released
// through the adapter on every way out of its scope, so a host that throws leaks nothing of
// ours. (Interfaces have theirs: OwnedInterface.)
#ifndef ZAMU_SCRIPT_OWNED_VALUE_H_
#define ZAMU_SCRIPT_OWNED_VALUE_H_

#include "host/moa_types.h"
#include "host/moa_utils.h"

namespace zamu {

// One host value slot: whatever the host writes into out() is released when the owner goes,
// unless Take() handed it over first. A moved-from owner releases nothing.
class OwnedValue {
 public:
  explicit OwnedValue(MoaUtils* adapter) noexcept : adapter_(adapter) {}
  // Takes over `value` (one reference).
  OwnedValue(MoaUtils* adapter, HostValue value) noexcept : adapter_(adapter), value_(value) {}
  OwnedValue(OwnedValue&& other) noexcept : adapter_(other.adapter_), value_(other.value_) {
    other.adapter_ = nullptr;
  }
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;
  OwnedValue& operator=(OwnedValue&&) = delete;
  ~OwnedValue() {
    if (adapter_ == nullptr) return;
    try {
      adapter_->ValueRelease(&value_);
    } catch (...) {
      // A host that throws from its own release keeps what it could not release.
    }
  }

  HostValue* out() { return &value_; }
  const HostValue& get() const { return value_; }
  // Hands the reference to the caller; nothing is released here any more.
  HostValue Take() {
    adapter_ = nullptr;
    return value_;
  }

 private:
  MoaUtils* adapter_;  // null once nothing is to be released
  HostValue value_ = kEmptyValue;
};

}  // namespace zamu

#endif  // ZAMU_SCRIPT_OWNED_VALUE_H_
