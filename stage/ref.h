// An owning pointer to a host or module interface: holds one reference and releases it when it
// goes away. Used wherever the stand-in keeps an interface it queried or was handed.
#ifndef ZAMU_STAGE_REF_H_
#define ZAMU_STAGE_REF_H_

#include <utility>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {
namespace stage {

template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }

  // Takes over a reference the caller already holds (a query's or a creator's answer).
  static Ref Adopt(T* pointer) { return Ref(pointer); }
  // Adds a reference of its own.
  static Ref Share(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    return Ref(pointer);
  }

  Ref(const Ref& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  Ref(Ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // Gives the reference to the caller.
  T* Detach() { return std::exchange(pointer_, nullptr); }

  void Reset() {
    if (T* old = std::exchange(pointer_, nullptr)) old->Release();
  }

 private:
  explicit Ref(T* pointer) : pointer_(pointer) {}

  T* pointer_ = nullptr;
};

// Queries `from` for the interface `iid` (of type T). Empty on failure; the host's code goes to
// `error` when given.
template <typename T>
Ref<T> QueryRef(IMoaUnknown* from, const MoaID& iid, MoaError* error = nullptr) {
  void* raw = nullptr;
  MoaError code = from != nullptr ? from->QueryInterface(&iid, &raw) : kErrNoInterface;
  if (error != nullptr) *error = code;
  if (code != 0) return Ref<T>();
  return Ref<T>::Adopt(static_cast<T*>(raw));
}

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_REF_H_
