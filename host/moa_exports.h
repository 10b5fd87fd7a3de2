// The five functions a module exports with C linkage, as the host looks them up by name.
#ifndef ZAMU_HOST_MOA_EXPORTS_H_
#define ZAMU_HOST_MOA_EXPORTS_H_

#include <cstdint>

#include "host/moa_call.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

// Per-class object initialiser and disposer named by the class table.
using ClassInitFn = MoaError(ZAMU_CALL*)(void* hostObject);
using ClassDisposeFn = void(ZAMU_CALL*)(void* hostObject);

using DllGetClassInfoFn = MoaError(ZAMU_CALL*)(HostAllocator* allocator, ClassInfoRecord** out);
using DllGetClassFormFn = MoaError(ZAMU_CALL*)(const MoaID* classId, uint32_t* instanceSize,
                                               ClassInitFn* init, ClassDisposeFn* dispose);
using DllGetInterfaceFn = MoaError(ZAMU_CALL*)(void* hostObject, const MoaID* classId,
                                               const MoaID* iid, void** out);
using DllGetClassObjectFn = MoaError(ZAMU_CALL*)(const MoaID* classId, const MoaID* iid,
                                                 void** out);
using DllCanUnloadNowFn = MoaError(ZAMU_CALL*)();

inline constexpr const char* kExportGetClassInfo = "DllGetClassInfo";
inline constexpr const char* kExportGetClassForm = "DllGetClassForm";
inline constexpr const char* kExportGetInterface = "DllGetInterface";
inline constexpr const char* kExportGetClassObject = "DllGetClassObject";
inline constexpr const char* kExportCanUnloadNow = "DllCanUnloadNow";

}  // namespace zamu

#endif  // ZAMU_HOST_MOA_EXPORTS_H_
