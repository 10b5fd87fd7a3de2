// The pieces of one Host, wired to each other.
#ifndef ZAMU_STAGE_HOST_STATE_H_
#define ZAMU_STAGE_HOST_STATE_H_

#include "stage/call_services.h"
#include "stage/fault_log.h"
#include "stage/guid_value.h"
#include "stage/host.h"
#include "stage/host_callback.h"
#include "stage/host_object.h"
#include "stage/list_services.h"
#include "stage/notification_center.h"
#include "stage/registry.h"
#include "stage/slot_services.h"
#include "stage/stage_allocator.h"
#include "stage/symbol_table.h"
#include "stage/value_services.h"
#include "stage/value_store.h"
#include "stage/xvalue_services.h"

namespace zamu {
namespace stage {

// Declared in the order the pieces depend on each other; destroyed in reverse, so the values
// (which never call out when the host goes) outlive nothing they point into.
struct Host::State {
  State();

  FaultLog faults;
  SymbolTable symbols;
  ValueStore values{&faults};
  GuidValueTable guids{&values, &symbols, &faults};
  StageAllocator allocator{&faults};
  HostCallbackImpl callback{&guids, &faults};
  ValueServices valueServices{&values, &symbols, &faults};
  ListServices listServices{&values, &faults};
  CallServices callServices{&values, &symbols, &faults};
  XValueServices xvalueServices{&values, &faults};
  NotificationCenter notifications{&faults};
  SlotLog slotLog;
  ServiceA serviceA{&slotLog, &faults};
  ServiceB serviceB{&slotLog, &faults};
  ServiceC serviceC{&slotLog, &faults};
  ServiceD serviceD{&slotLog, &faults};
  ServiceE serviceE{&slotLog, &faults};
  ServiceF serviceF{&slotLog, &faults};
  ServiceG serviceG{&slotLog, &faults};
  RegistryCache registry{&faults};
  HostObjectTable objects{&callback, &allocator, &faults};
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_STATE_H_
