/*
 * Adds the scripting class under its call interface to the host's registry cache, then sets the
 * message table on the entry it got back.
 */
#include "module/register_interface.h"

#include "host/moa_ids.h"

namespace zamu {

namespace {
constexpr uint32_t kEntryTypeText = 9;  // the host's type code for the message table
}  // namespace

MoaError CRegister_IMoaRegister::Register(HostRegistryCache* cache, void* context) {
  if (cache == nullptr) return kErrNoInterface;
  HostRegistryEntry* entry = nullptr;
  const MoaError added =
      cache->AddRegistryEntry(context, &kClassIdCScript, &kIID_IMoaMmXScript, &entry);
  if (added != 0) return added;
  // Success without an entry still fails here, before the pointer is used.
  if (entry == nullptr) return kErrNoInterface;
  return entry->SetEntryValue(kEntryTypeText, kMessageTable, 0, "msgTable");
}

}  // namespace zamu
