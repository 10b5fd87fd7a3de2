/*
 * Records what a module registers so it can be read back later. AddRegistryEntry creates a record
 * and an entry object that writes into it; SetEntryValue appends to that record. The entry holds a
 * plain pointer to its record and callers hold pointers to the entry, so both containers must keep
 * their elements in place as they grow.
 */
#include "stage/registry.h"

#include <cstring>
#include <string>

#include "stage/host.h"

namespace zamu {
namespace stage {

const RegistryValue* RegistryEntryRecord::Find(const std::string& key) const {
  // Values are only appended, so searching from the back finds the latest one for a repeated key.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

RegistryEntry::RegistryEntry(RegistryEntryRecord* record, MoaError* failNextSet, FaultLog* faults)
    : HostPiece("HostRegistryEntry", faults), record_(record), failNextSet_(failNextSet) {}

MoaError RegistryEntry::Reserved(int slot) {
  Guard();
  faults()->Record("HostRegistryEntry reserved slot " + std::to_string(slot) + " called");
  return kErrNotSupported;
}

MoaError RegistryEntry::Reserved3() { return Reserved(3); }
MoaError RegistryEntry::Reserved4() { return Reserved(4); }
MoaError RegistryEntry::Reserved5() { return Reserved(5); }

MoaError RegistryEntry::SetEntryValue(uint32_t typeCode, const void* value, uint32_t size,
                                      const char* key) {
  Guard();
  // A planned failure is used up by one call. All entries of a cache share this code, so the next
  // set on any of them takes it, even one with bad arguments.
  if (*failNextSet_ != 0) {
    MoaError code = *failNextSet_;
    *failNextSet_ = 0;
    return code;
  }
  // Null with size 0 is allowed and stores empty bytes.
  if (value == nullptr && size > 0) return kErrBadArgument;
  RegistryValue stored{typeCode, size, key != nullptr ? key : "", std::string()};
  const char* bytes = static_cast<const char*>(value);
  if (size > 0) {
    // The size is taken literally, zeros included: "abc" with size 4 stores four bytes, with size
    // 0 three.
    stored.bytes.assign(bytes, size);
  } else if (bytes != nullptr) {
    stored.bytes.assign(bytes, std::strlen(bytes));
  }
  record_->values.push_back(std::move(stored));
  return 0;
}

RegistryCache::RegistryCache(FaultLog* faults) : HostPiece("HostRegistryCache", faults) {}

MoaError RegistryCache::Reserved(int slot) {
  Guard();
  faults()->Record("HostRegistryCache reserved slot " + std::to_string(slot) + " called");
  return kErrNotSupported;
}

MoaError RegistryCache::Reserved3() { return Reserved(3); }
MoaError RegistryCache::Reserved4() { return Reserved(4); }
MoaError RegistryCache::Reserved5() { return Reserved(5); }
MoaError RegistryCache::Reserved6() { return Reserved(6); }

MoaError RegistryCache::AddRegistryEntry(void* context, const MoaID* classId, const MoaID* iid,
                                         HostRegistryEntry** out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  // Checked after `out`, so a call with a null `out` does not use up the planned failure.
  if (failNextAdd_ != 0) {
    MoaError code = failNextAdd_;
    failNextAdd_ = 0;
    *out = nullptr;
    return code;
  }
  RegistryEntryRecord& record = records_.emplace_back();
  record.context = context;
  record.classId = classId != nullptr ? *classId : MoaID{};
  record.iid = iid != nullptr ? *iid : MoaID{};
  // The cache owns the entry; the caller's Release only changes its counts and destroys nothing.
  RegistryEntry& entry = entries_.emplace_back(&record, &failNextSet_, faults());
  *out = &entry;
  return 0;
}

std::vector<RegistryEntryRecord> RegistryCache::Records() const {
  // Answers copies, so values set afterwards do not appear in a result already taken.
  return std::vector<RegistryEntryRecord>(records_.begin(), records_.end());
}

}  // namespace stage
}  // namespace zamu
