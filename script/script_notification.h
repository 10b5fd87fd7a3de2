// CScript_IMoaNotificationClient: the VEV object's idle callback, which delivers one event.
#ifndef ZAMU_SCRIPT_SCRIPT_NOTIFICATION_H_
#define ZAMU_SCRIPT_SCRIPT_NOTIFICATION_H_

#include "core/interface_object.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

class CScript_IMoaNotificationClient final
    : public InterfaceObject<CScript_IMoaNotificationClient, IMoaNotificationClient> {
 public:
  explicit CScript_IMoaNotificationClient(void* hostObject) noexcept
      : InterfaceObject(hostObject) {}
  ~CScript_IMoaNotificationClient() = default;

  // None of the host's arguments is examined; always answers 0.
  MoaError ZAMU_CALL OnNotification(const MoaID* notifyId, void* notifyData, void* refCon) override;
};

}  // namespace zamu

#endif  // ZAMU_SCRIPT_SCRIPT_NOTIFICATION_H_
