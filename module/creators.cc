/*
 * Maps the creator functions named in the class table to the Create of the matching interface
 * class; the value interface alone has a second step, which sets up the script instance.
 */
#include "module/creators.h"

#include "module/host_layout.h"
#include "module/register_interface.h"
#include "module/xscript_interface.h"
#include "script/script_instance.h"
#include "script/script_notification.h"
#include "script/script_value.h"

namespace zamu {

MoaError CreateRegisterInterface(void* hostObject, void** out) {
  return CRegister_IMoaRegister::Create(hostObject, out);
}

MoaError CreateXScriptInterface(void* hostObject, void** out) {
  return CScript_IMoaMmXScript::Create(hostObject, out);
}

MoaError CreateXValueInterface(void* hostObject, void** out) {
  MoaError made = CScript_IMoaMmXValue::Create(hostObject, out);
  if (made != 0) return made;
  // Runs only once the interface exists, because releasing that interface is how a failed
  // initialisation is undone.
  MoaError initialised = InitScriptInstance(ScriptInstanceOf(hostObject));
  if (initialised != 0) {
    // *out is untyped, so the release goes through IMoaUnknown.
    static_cast<IMoaUnknown*>(*out)->Release();  // disposes what the initialisation made
    *out = nullptr;
  }
  return initialised;
}

MoaError CreateNotificationInterface(void* hostObject, void** out) {
  return CScript_IMoaNotificationClient::Create(hostObject, out);
}

}  // namespace zamu
