// CRegister_IMoaRegister: enters the scripting class's message table in the host's registry.
#ifndef ZAMU_MODULE_REGISTER_INTERFACE_H_
#define ZAMU_MODULE_REGISTER_INTERFACE_H_

#include "core/interface_object.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

// The message table of the scripting class: its one handler, new.
inline constexpr char kMessageTable[] = "xtra Zamu\nnew object me\n";

class CRegister_IMoaRegister final : public InterfaceObject<CRegister_IMoaRegister, IMoaRegister> {
 public:
  explicit CRegister_IMoaRegister(void* hostObject) noexcept : InterfaceObject(hostObject) {}
  ~CRegister_IMoaRegister() = default;

  MoaError ZAMU_CALL Register(HostRegistryCache* cache, void* context) override;
};

}  // namespace zamu

#endif  // ZAMU_MODULE_REGISTER_INTERFACE_H_
