/*
 * Answers the module's queries for host services by a linear search through the registered
 * entries, and makes GuidValue instances through a shared table. After the guard and the pointer
 * checks, *out is nulled before any other refusal, so a refused caller reads null. A forwarded
 * query skips all of this.
 */
#include "stage/host_callback.h"

#include "host/moa_ids.h"
#include "stage/host.h"

namespace zamu {
namespace stage {

HostCallbackImpl::HostCallbackImpl(GuidValueTable* guids, FaultLog* faults)
    : HostPiece("HostCallback", faults), guids_(guids) {}

MoaError HostCallbackImpl::QueryInterface(const MoaID* iid, void** out) {
  if (forward_ != nullptr) return forward_->QueryInterface(iid, out);
  Guard();
  if (iid == nullptr || out == nullptr) return kErrBadArgument;
  *out = nullptr;
  for (ServiceEntry& entry : services_) {
    if (!SameId(entry.id, *iid)) continue;
    if (!entry.available) return kErrNoInterface;
    // The hand-out makes no AddRef call; these two increments alone record the caller's new
    // reference.
    ++entry.counts->queries;  // as HostPiece::HandOut
    ++entry.counts->held;
    *out = entry.service;
    return 0;
  }
  return kErrNoInterface;
}

// The new object is cast to IMoaMmXValue before it becomes a void pointer, because the caller
// reads it back as that type.
MoaError HostCallbackImpl::CreateInstance(const MoaID* classId, const MoaID* iid, void** out) {
  Guard();
  if (classId == nullptr || iid == nullptr || out == nullptr) return kErrBadArgument;
  *out = nullptr;
  if (createFailure_ != 0) return createFailure_;
  if (!SameId(*classId, kClassIdGuidValue)) return kErrNoSuchClass;
  if (!SameId(*iid, kIID_IMoaMmXValue)) return kErrNoSuchInterface;
  *out = static_cast<IMoaMmXValue*>(guids_->Make());
  return 0;
}

const ServiceEntry* HostCallbackImpl::Find(const MoaID& id) const {
  for (const ServiceEntry& entry : services_) {
    if (SameId(entry.id, id)) return &entry;
  }
  return nullptr;
}

void HostCallbackImpl::SetAvailable(const MoaID& id, bool available) {
  for (ServiceEntry& entry : services_) {
    if (SameId(entry.id, id)) entry.available = available;
  }
}

}  // namespace stage
}  // namespace zamu
