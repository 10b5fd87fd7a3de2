// Queries and references of interfaces: a query that leaves either an interface with one
// reference or null, and an owner that releases one on every way out of a scope. Hosts may
// write a pointer even when they answer a failure; that pointer is released here, so no caller
// has to tell a failed query with a pointer from one without.
#ifndef ZAMU_HOST_QUERY_INTERFACE_H_
#define ZAMU_HOST_QUERY_INTERFACE_H_

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

// Asks `source` for `iid`. Answers 0 with *out holding the interface (one reference for the
// caller), or a failure code with *out null: the host's code, or kErrNoInterface when the host
// answered success with no interface.
template <typename Interface>
MoaError QueryInterfaceOrNull(IMoaUnknown* source, const MoaID& iid, Interface** out) {
  *out = nullptr;
  if (source == nullptr) return kErrNoInterface;
  Interface* found = nullptr;
  const MoaError code = source->QueryInterface(&iid, reinterpret_cast<void**>(&found));
  if (code != 0) {
    if (found != nullptr) found->Release();
    return code;
  }
  if (found == nullptr) return kErrNoInterface;
  *out = found;
  return 0;
}

// One reference to an interface, released when the owner goes.
template <typename Interface>
class OwnedInterface {
 public:
  OwnedInterface() = default;
  OwnedInterface(const OwnedInterface&) = delete;
  OwnedInterface& operator=(const OwnedInterface&) = delete;
  ~OwnedInterface() {
    if (interface_ == nullptr) return;
    try {
      interface_->Release();
    } catch (...) {
    }
  }

  // Where a query or a creation writes the interface.
  Interface** out() { return &interface_; }
  Interface* get() const { return interface_; }
  Interface* operator->() const { return interface_; }

 private:
  Interface* interface_ = nullptr;
};

}  // namespace zamu

#endif  // ZAMU_HOST_QUERY_INTERFACE_H_
