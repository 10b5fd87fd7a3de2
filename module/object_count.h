// The number of the module's interface objects alive, behind DllCanUnloadNow.
#ifndef ZAMU_MODULE_OBJECT_COUNT_H_
#define ZAMU_MODULE_OBJECT_COUNT_H_

#include <cstdint>

namespace zamu {

void RaiseModuleObjectCount();
void LowerModuleObjectCount();
int32_t ModuleObjectCount();

}  // namespace zamu

#endif  // ZAMU_MODULE_OBJECT_COUNT_H_
