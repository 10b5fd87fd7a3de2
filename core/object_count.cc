#include "core/object_count.h"

#include <atomic>

namespace zamu {

namespace {
// Only the host thread creates and finally releases interface objects; the atomic keeps the
// count sound should a host ever do so from another thread.
std::atomic<int32_t> liveInterfaceObjects{0};
}  // namespace

void RaiseModuleObjectCount() { liveInterfaceObjects.fetch_add(1, std::memory_order_relaxed); }

void LowerModuleObjectCount() { liveInterfaceObjects.fetch_sub(1, std::memory_order_relaxed); }

int32_t ModuleObjectCount() { return liveInterfaceObjects.load(std::memory_order_relaxed); }

}  // namespace zamu
