// CScript_IMoaMmXScript: the class-level call of the message table; handler 0 (new) answers the
// VEV object's value interface as a host value.
#ifndef ZAMU_MODULE_XSCRIPT_INTERFACE_H_
#define ZAMU_MODULE_XSCRIPT_INTERFACE_H_

#include "core/interface_object.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

class CScript_IMoaMmXScript final : public InterfaceObject<CScript_IMoaMmXScript, IMoaMmXScript> {
 public:
  explicit CScript_IMoaMmXScript(void* hostObject) noexcept : InterfaceObject(hostObject) {}
  ~CScript_IMoaMmXScript() = default;

  MoaError ZAMU_CALL Call(MethodCall* call) override;
};

}  // namespace zamu

#endif  // ZAMU_MODULE_XSCRIPT_INTERFACE_H_
