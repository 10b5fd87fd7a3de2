// The host's allocator for module-made blocks. Tracks every live block, can be told to fail,
// and tells a listener about every block given back (host objects drop cached interfaces then).
#ifndef ZAMU_STAGE_STAGE_ALLOCATOR_H_
#define ZAMU_STAGE_STAGE_ALLOCATOR_H_

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"

namespace zamu {
namespace stage {

class StageAllocator final : public HostPiece<HostAllocator> {
 public:
  explicit StageAllocator(FaultLog* faults);
  ~StageAllocator();

  void* ZAMU_CALL Alloc(uint32_t size) override;
  void ZAMU_CALL Free(void* block) override;

  void FailNext(int count) { failNext_ = count > 0 ? count : 0; }
  void set_on_free(std::function<void(void*)> onFree) { onFree_ = std::move(onFree); }
  size_t live() const { return blocks_.size(); }
  size_t SizeOf(const void* block) const;

 private:
  std::unordered_map<const void*, size_t> blocks_;
  int failNext_ = 0;
  std::function<void(void*)> onFree_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_STAGE_ALLOCATOR_H_
