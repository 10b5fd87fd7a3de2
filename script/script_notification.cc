#include "script/script_notification.h"

#include "script/event_delivery.h"
#include "script/script_instance.h"

namespace zamu {

MoaError CScript_IMoaNotificationClient::OnNotification(const MoaID*, void*, void*) {
  // Delivery may release this very object: it is the last thing done here.
  return DeliverOneEvent(ScriptInstanceOf(owner()));
}

}  // namespace zamu
