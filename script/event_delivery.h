// Hands one queued tracker event of a VEV object to the script's handler as a property list.
#ifndef ZAMU_SCRIPT_EVENT_DELIVERY_H_
#define ZAMU_SCRIPT_EVENT_DELIVERY_H_

#include "host/moa_types.h"
#include "script/owned_value.h"
#include "script/script_instance.h"
#include "tracker/tracker_event.h"

namespace zamu {

class MoaUtils;

// Pops at most one event and, for CMD 0 to 3, calls the OnData handler with the ScriptObject and
// the event list. The object may be disposed by the handler; it is kept alive until everything
// built here has been released, so disposal then runs once, at the end. When the host refuses
// the reference that keeps it, the delivery uses an adapter of its own and touches nothing of
// the object after the handler. A handler or host service that throws leaves nothing built
// behind; the event is consumed. Always answers 0.
MoaError DeliverOneEvent(ScriptInstance* instance) noexcept;

// [#CMD: n, #CID: n] and, for CMD 3, #VEV: [[#id:, #x:, #y:, #dx:, #dy:, #accel:], ...].
// The caller owns the list; whatever the host throws midway, nothing built stays behind.
OwnedValue BuildEventList(MoaUtils* adapter, const TrackerEvent& event);

}  // namespace zamu

#endif  // ZAMU_SCRIPT_EVENT_DELIVERY_H_
