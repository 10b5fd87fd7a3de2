// A host value together with the one reference the console holds on it: released when the
// holder goes, unless it was handed on with Give.
#ifndef ZAMU_TOOLS_ZAMU_HOST_OWNED_VALUE_H_
#define ZAMU_TOOLS_ZAMU_HOST_OWNED_VALUE_H_

#include <utility>

#include "host/moa_types.h"
#include "stage/host.h"

namespace zamu {
namespace console {

class OwnedValue {
 public:
  OwnedValue() = default;
  // Takes over a reference the caller holds.
  OwnedValue(stage::Host& host, HostValue value) : host_(&host), value_(value) {}
  ~OwnedValue() { Reset(); }

  OwnedValue(OwnedValue&& other) noexcept
      : host_(other.host_), value_(std::exchange(other.value_, kEmptyValue)) {}
  OwnedValue& operator=(OwnedValue&& other) noexcept {
    if (this != &other) {
      Reset();
      host_ = other.host_;
      value_ = std::exchange(other.value_, kEmptyValue);
    }
    return *this;
  }
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;

  HostValue get() const { return value_; }
  // Hands the reference to the caller.
  HostValue Give() { return std::exchange(value_, kEmptyValue); }
  // A second reference for the caller; this one stays.
  HostValue Share() const {
    if (host_ != nullptr) host_->AddRef(value_);
    return value_;
  }

  void Reset() {
    HostValue old = std::exchange(value_, kEmptyValue);
    if (host_ != nullptr) host_->Release(old);
  }

 private:
  stage::Host* host_ = nullptr;
  HostValue value_ = kEmptyValue;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_OWNED_VALUE_H_
