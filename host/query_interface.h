// A query for one interface that leaves either an interface with one reference or null. Hosts
// may write a pointer even when they answer a failure; that pointer is released here, so no
// caller has to tell a failed query with a pointer from one without.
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

}  // namespace zamu

#endif  // ZAMU_HOST_QUERY_INTERFACE_H_
