// The module's class table, CRegister then CScript, and the walk that the exports share.
#ifndef ZAMU_MODULE_CLASS_TABLE_H_
#define ZAMU_MODULE_CLASS_TABLE_H_

#include <cstdint>

#include "host/moa_exports.h"
#include "host/moa_types.h"
#include "module/creators.h"

namespace zamu {

// Answers 0 to go on; anything else ends the walk with that value.
using ClassCallback = MoaError (*)(const MoaID* classId, uint32_t classVersion,
                                   uint32_t instanceSize, ClassInitFn init, ClassDisposeFn dispose,
                                   void* context);
using InterfaceCallback = MoaError (*)(const MoaID* classId, uint32_t classVersion,
                                       const MoaID* iid, uint32_t iidVersion, CreatorFn creator,
                                       void* context);

// Visits every class (only the one with `classFilter` when it is not null) in table order, and
// after each class its interfaces in order. Either callback may be null.
MoaError EnumerateClasses(const MoaID* classFilter, void* context, ClassCallback onClass,
                          InterfaceCallback onInterface);

}  // namespace zamu

#endif  // ZAMU_MODULE_CLASS_TABLE_H_
