// The creators of the module's interface objects, one per interface of the class table.
#ifndef ZAMU_MODULE_CREATORS_H_
#define ZAMU_MODULE_CREATORS_H_

#include "host/moa_types.h"

namespace zamu {

// A new interface object for the host object in *out (one reference), or a failure code and
// null.
using CreatorFn = MoaError (*)(void* hostObject, void** out);

MoaError CreateRegisterInterface(void* hostObject, void** out);
MoaError CreateXScriptInterface(void* hostObject, void** out);
// Also initialises the VEV object behind the host object.
MoaError CreateXValueInterface(void* hostObject, void** out);
MoaError CreateNotificationInterface(void* hostObject, void** out);

}  // namespace zamu

#endif  // ZAMU_MODULE_CREATORS_H_
