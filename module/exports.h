// The five functions the module exports with C linkage; their types are those of
// host/moa_exports.h. In-process tests call them directly.
#ifndef ZAMU_MODULE_EXPORTS_H_
#define ZAMU_MODULE_EXPORTS_H_

#include "host/moa_exports.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

#define ZAMU_EXPORT extern "C" __attribute__((visibility("default")))

namespace zamu {

// The class-info array, allocated from `allocator`; the host owns it.
ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassInfo(HostAllocator* allocator, ClassInfoRecord** out);
// Instance size, initialiser and disposer of a class (the first class for a null id).
ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassForm(const MoaID* classId, uint32_t* instanceSize,
                                               ClassInitFn* init, ClassDisposeFn* dispose);
// A new interface object of `hostObject` (of any class for a null class id).
ZAMU_EXPORT MoaError ZAMU_CALL DllGetInterface(void* hostObject, const MoaID* classId,
                                               const MoaID* iid, void** out);
// Always kErrNoSuchClass.
ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassObject(const MoaID* classId, const MoaID* iid,
                                                 void** out);
// 0 when no interface object of the module is alive, otherwise kErrObjectsAlive.
ZAMU_EXPORT MoaError ZAMU_CALL DllCanUnloadNow();

}  // namespace zamu

#endif  // ZAMU_MODULE_EXPORTS_H_
