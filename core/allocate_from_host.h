// Memory from the host's allocator, retried through the process's new-handler like operator new.
#ifndef ZAMU_CORE_ALLOCATE_FROM_HOST_H_
#define ZAMU_CORE_ALLOCATE_FROM_HOST_H_

#include <cstdint>

#include "host/moa_interfaces.h"

namespace zamu {

// Null when the allocator gives nothing and no new-handler is installed (or the handler throws).
void* AllocateFromHost(uint32_t size, HostAllocator* allocator) noexcept;

}  // namespace zamu

#endif  // ZAMU_CORE_ALLOCATE_FROM_HOST_H_
