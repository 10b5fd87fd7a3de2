// Keeps exceptions from crossing into the host: the host only understands result codes.
#ifndef ZAMU_SCRIPT_GUARDED_H_
#define ZAMU_SCRIPT_GUARDED_H_

#include "host/moa_types.h"

namespace zamu {

// Runs `body` and answers its code; anything thrown (an allocation, or a host call that throws)
// becomes kErrOutOfMemory. What `body` makes through the host is held by owners
// (script/owned_value.h), which release it on the way out.
template <typename Body>
MoaError Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return kErrOutOfMemory;
  }
}

}  // namespace zamu

#endif  // ZAMU_SCRIPT_GUARDED_H_
