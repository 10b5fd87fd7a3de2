// The host's registry cache: each AddRegistryEntry gives out an entry that keeps whatever is
// set on it. The module neither adds a reference to nor releases the cache or an entry.
#ifndef ZAMU_STAGE_REGISTRY_H_
#define ZAMU_STAGE_REGISTRY_H_

#include <deque>
#include <vector>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"

namespace zamu {
namespace stage {

class RegistryEntry final : public HostPiece<HostRegistryEntry> {
 public:
  RegistryEntry(RegistryEntryRecord* record, MoaError* failNextSet, FaultLog* faults);

  MoaError ZAMU_CALL Reserved3() override;
  MoaError ZAMU_CALL Reserved4() override;
  MoaError ZAMU_CALL Reserved5() override;
  // With size 0 the value is taken as a zero-terminated text.
  MoaError ZAMU_CALL SetEntryValue(uint32_t typeCode, const void* value, uint32_t size,
                                   const char* key) override;

 private:
  MoaError Reserved(int slot);

  RegistryEntryRecord* record_;
  MoaError* failNextSet_;
};

class RegistryCache final : public HostPiece<HostRegistryCache> {
 public:
  explicit RegistryCache(FaultLog* faults);

  MoaError ZAMU_CALL Reserved3() override;
  MoaError ZAMU_CALL Reserved4() override;
  MoaError ZAMU_CALL Reserved5() override;
  MoaError ZAMU_CALL Reserved6() override;
  MoaError ZAMU_CALL AddRegistryEntry(void* context, const MoaID* classId, const MoaID* iid,
                                      HostRegistryEntry** out) override;

  void FailNextAdd(MoaError code) { failNextAdd_ = code; }
  void FailNextSet(MoaError code) { failNextSet_ = code; }
  std::vector<RegistryEntryRecord> Records() const;

 private:
  MoaError Reserved(int slot);

  // Deques keep records and entries in place while more are added.
  std::deque<RegistryEntryRecord> records_;
  std::deque<RegistryEntry> entries_;
  MoaError failNextAdd_ = 0;
  MoaError failNextSet_ = 0;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_REGISTRY_H_
