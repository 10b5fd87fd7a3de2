#include "stage/stage_allocator.h"

#include <cstdlib>

namespace zamu {
namespace stage {

StageAllocator::StageAllocator(FaultLog* faults) : HostPiece("HostAllocator", faults) {}

// Blocks the module never gave back are the module's leak; LiveBlocks shows them to tests.
StageAllocator::~StageAllocator() {
  for (const auto& [block, size] : blocks_) std::free(const_cast<void*>(block));
}

void* StageAllocator::Alloc(uint32_t size) {
  Guard();
  if (failNext_ > 0) {
    --failNext_;
    return nullptr;
  }
  // Zeroed, and never a zero-size block, so every block has its own address.
  void* block = std::calloc(size > 0 ? size : 1, 1);
  if (block != nullptr) blocks_.emplace(block, size);
  return block;
}

void StageAllocator::Free(void* block) {
  Guard();
  if (block == nullptr) return;
  auto it = blocks_.find(block);
  if (it == blocks_.end()) {
    faults()->Record("HostAllocator Free of a block it did not give out or got back already");
    return;
  }
  blocks_.erase(it);
  if (onFree_) onFree_(block);
  std::free(block);
}

size_t StageAllocator::SizeOf(const void* block) const {
  auto it = blocks_.find(block);
  return it != blocks_.end() ? it->second : 0;
}

}  // namespace stage
}  // namespace zamu
