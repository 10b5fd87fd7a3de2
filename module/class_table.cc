/*
 * Describes the module's two classes and their interfaces in constant tables and walks them for
 * callers that pass callbacks. A new interface needs only a row in its class's array, as the walk
 * takes its bounds from the tables.
 */
#include "module/class_table.h"

#include <cstddef>
#include <iterator>

#include "host/moa_ids.h"
#include "host/moa_interfaces.h"
#include "script/script_instance.h"

namespace zamu {

namespace {

struct InterfaceEntry {
  const MoaID* iid;
  CreatorFn creator;
};

struct ClassEntry {
  const MoaID* classId;
  uint32_t instanceSize;
  ClassInitFn init;
  ClassDisposeFn dispose;
  const InterfaceEntry* interfaces;
  size_t interfaceCount;
};

// Neither class needs work when the host makes or frees its objects: a VEV object comes alive
// with its value interface.
MoaError ZAMU_CALL InitClassObject(void*) { return 0; }
void ZAMU_CALL DisposeClassObject(void*) {}

constexpr InterfaceEntry kRegisterInterfaces[] = {
    {&kIID_IMoaRegister, &CreateRegisterInterface},
};

constexpr InterfaceEntry kScriptInterfaces[] = {
    {&kIID_IMoaMmXScript, &CreateXScriptInterface},
    {&kIID_IMoaMmXValue, &CreateXValueInterface},
    {&kIID_IMoaNotificationClient, &CreateNotificationInterface},
};

// std::size keeps each count in step with its array.
constexpr ClassEntry kClassTable[] = {
    {&kClassIdCRegister, sizeof(HostObjectHeader), &InitClassObject, &DisposeClassObject,
     kRegisterInterfaces, std::size(kRegisterInterfaces)},
    {&kClassIdCScript, sizeof(ScriptInstance), &InitClassObject, &DisposeClassObject,
     kScriptInterfaces, std::size(kScriptInterfaces)},
};

}  // namespace

// A full walk makes six calls: CRegister and its one interface, then CScript and its three. A
// filter that matches no class also answers 0, without any call, so callers must learn from their
// context whether something was found.
MoaError EnumerateClasses(const MoaID* classFilter, void* context, ClassCallback onClass,
                          InterfaceCallback onInterface) {
  for (const ClassEntry& entry : kClassTable) {
    if (classFilter != nullptr && !SameId(*classFilter, *entry.classId)) continue;
    if (onClass != nullptr) {
      MoaError stop = onClass(entry.classId, kMoaVersion, entry.instanceSize, entry.init,
                              entry.dispose, context);
      // Stopping here also skips the interfaces of this class.
      if (stop != 0) return stop;
    }
    for (size_t i = 0; i < entry.interfaceCount; ++i) {
      const InterfaceEntry& face = entry.interfaces[i];
      if (onInterface != nullptr) {
        MoaError stop =
            onInterface(entry.classId, kMoaVersion, face.iid, kMoaVersion, face.creator, context);
        if (stop != 0) return stop;
      }
    }
  }
  return 0;
}

}  // namespace zamu
