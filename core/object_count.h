// The number of the module's interface objects alive, behind DllCanUnloadNow.
#ifndef ZAMU_CORE_OBJECT_COUNT_H_
#define ZAMU_CORE_OBJECT_COUNT_H_

#include <cstdint>

namespace zamu {

void RaiseModuleObjectCount();
void LowerModuleObjectCount();
int32_t ModuleObjectCount();

}  // namespace zamu

#endif  // ZAMU_CORE_OBJECT_COUNT_H_
