// The data block of one VEV object: the host's object header followed by the object's own
// fields. The host allocates it with the size the class table registers.
#ifndef ZAMU_SCRIPT_SCRIPT_INSTANCE_H_
#define ZAMU_SCRIPT_SCRIPT_INSTANCE_H_

#include <cstddef>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

class CCRConnector;
class MoaUtils;

inline constexpr size_t kDirectorCodeCapacity = 256;  // 255 bytes of text and the terminator

struct ScriptInstance {
  HostObjectHeader header;                       // the host's
  MoaUtils* adapter;                             // owned
  char DirectorCode[kDirectorCodeCapacity];      // encoding of the texts exchanged with the host
  CCRConnector* connector;                       // owned
  HostNotificationService* notificationService;  // one reference
  IMoaNotificationClient* notificationClient;    // one reference; what the service calls back
  HostSymbol OnData;                             // handler that receives events; 0 until set
  HostValue ScriptObject;                        // one reference; empty until set
};

static_assert(offsetof(ScriptInstance, adapter) == sizeof(HostObjectHeader),
              "own fields follow the host's header");

// Runs when the object's value interface is made. Answers 0, or kErrOutOfMemory when the
// adapter or the connector could not be made (every step still runs, so disposal pairs up).
MoaError InitScriptInstance(ScriptInstance* instance) noexcept;

// Runs when the value interface is released for the last time.
void DisposeScriptInstance(ScriptInstance* instance) noexcept;

inline ScriptInstance* ScriptInstanceOf(void* hostObject) {
  return static_cast<ScriptInstance*>(hostObject);
}

}  // namespace zamu

#endif  // ZAMU_SCRIPT_SCRIPT_INSTANCE_H_
