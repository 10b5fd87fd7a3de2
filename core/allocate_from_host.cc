#include "core/allocate_from_host.h"

#include <new>

namespace zamu {

void* AllocateFromHost(uint32_t size, HostAllocator* allocator) noexcept {
  if (allocator == nullptr) return nullptr;
  void* block = allocator->Alloc(size);
  while (block == nullptr) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    // A handler frees memory, or gives up by throwing; nothing may escape into the host.
    try {
      handler();
    } catch (...) {
      return nullptr;
    }
    block = allocator->Alloc(size);
  }
  return block;
}

}  // namespace zamu
