/*
 * Forwards the script side's requests to the host through one helper, CallService, which holds a
 * service only for the length of a single call. Attach stores the host callback and the allocator,
 * and from then on the callback is the source of each service query except those for service F,
 * which go to an object the caller passes in. Querying an interface and creating an instance skip
 * the helper and call the callback directly. Without a callback, these paths answer
 * kErrNoInterface and never reach the host. No service is cached, so two operations in a row query
 * twice.
 */
#include "host/moa_utils.h"

#include <utility>

#include "host/moa_ids.h"
#include "host/query_interface.h"

namespace zamu {
namespace {

// Queries `source` for one service, calls one of its slots and releases it again, also when the
// slot throws. A service that can't be had (failed query or null pointer) is never called; a
// pointer that a failed query left is only released.
template <typename Service, typename... Params, typename... Args>
MoaError CallService(IMoaUnknown* source, const MoaID& iid,
                     MoaError (ZAMU_CALL Service::*slot)(Params...), Args&&... args) {
  // Declared before the query so that its destructor runs after the slot has returned or thrown;
  // the result code is already computed by the time the service is released.
  OwnedInterface<Service> service;
  // The query's own failure code is replaced here: if the host answers 5 to the query, the caller
  // sees kErrNoInterface, but if the slot answers 5, the caller sees 5. A null source ends here
  // too, because QueryInterfaceOrNull reports it as a failure.
  if (QueryInterfaceOrNull(source, iid, service.out()) != 0) return kErrNoInterface;
  // Params and Args are deduced separately, so an argument only has to convert to the slot's
  // parameter type, not match it exactly.
  return (service.get()->*slot)(std::forward<Args>(args)...);
}

// Replaces a held reference: the old one is released before the new one is taken, and holding
// the same interface again changes nothing (so its count never passes through zero).
template <typename Interface>
void Rebind(Interface*& field, Interface* incoming) {
  if (field == incoming) return;
  // The old interface goes first, so something other than the old one must keep the incoming one
  // alive until the AddRef below.
  if (field != nullptr) field->Release();
  field = incoming;
  // A null incoming pointer just empties the field. The reference taken here is the field's own;
  // the caller keeps whatever reference it had.
  if (field != nullptr) field->AddRef();
}

// Gives up the field's reference, if it has one, and nulls the field, so dropping it a second time
// does nothing.
template <typename Interface>
void Drop(Interface*& field) {
  if (field != nullptr) field->Release();
  field = nullptr;
}

}  // namespace

// Null marks "not attached", a state that the forwarders and the destructor both accept.
MoaUtils::MoaUtils() : callback_(nullptr), allocator_(nullptr) {}

// Releases in the reverse order of Attach, the callback last. If Attach never ran, both fields are
// null and nothing is called.
MoaUtils::~MoaUtils() {
  Drop(allocator_);
  Drop(callback_);
}

// Each field is rebound on its own. After Attach(c, a), a call of Attach(c, b) leaves the count of
// c alone, releases a and takes one reference to b.
void MoaUtils::Attach(HostCallback* callback, HostAllocator* allocator) {
  Rebind(callback_, callback);
  Rebind(allocator_, allocator);
}

// ---- Slot 0 and the services A to G ------------------------------------------------------------

MoaError MoaUtils::QueryHostInterface(const MoaID* iid, void** out) {
  if (callback_ == nullptr) return kErrNoInterface;
  // The host's code and pointer pass through as they are. No owner is involved, so nothing here
  // releases an interface the host wrote; that is left to the caller.
  return callback_->QueryInterface(iid, out);
}

// Pastes the letter into both the id and the class, which keeps the two from drifting apart: (A,
// 3, a, b) becomes CallService(callback_, kIID_HostServiceA, &HostServiceA::Slot3, a, b). A slot
// the service doesn't declare fails to compile. The number is the slot within the service, not the
// position in the adapter's own table.
#define ZAMU_SERVICE_SLOT(Letter, n, ...) \
  CallService(callback_, kIID_HostService##Letter, &HostService##Letter::Slot##n, __VA_ARGS__)

// The words are handed on unread, here and in the other lettered services; their meaning is a
// matter between the caller and the host.
MoaError MoaUtils::ServiceASlot3(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(A, 3, a, b); }
MoaError MoaUtils::ServiceASlot5(MoaWord a, MoaWord b, MoaWord c, MoaWord d, MoaWord e, MoaWord f) {
  return ZAMU_SERVICE_SLOT(A, 5, a, b, c, d, e, f);
}
MoaError MoaUtils::ServiceASlot6(MoaWord a) { return ZAMU_SERVICE_SLOT(A, 6, a); }
MoaError MoaUtils::ServiceASlot7(MoaWord a) { return ZAMU_SERVICE_SLOT(A, 7, a); }
MoaError MoaUtils::ServiceASlot8(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(A, 8, a, b, c);
}
MoaError MoaUtils::ServiceASlot9(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(A, 9, a, b, c);
}

MoaError MoaUtils::ServiceBSlot3(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(B, 3, a, b); }
MoaError MoaUtils::ServiceBSlot4(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(B, 4, a, b); }
MoaError MoaUtils::ServiceBSlot5(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(B, 5, a, b); }
MoaError MoaUtils::ServiceBSlot6(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(B, 6, a, b); }

// Service C is reached from its slot 4 upwards; the adapter has no forwarder for a slot 3 of it.
MoaError MoaUtils::ServiceCSlot4(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 4, a, b); }
MoaError MoaUtils::ServiceCSlot5(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 5, a, b); }
MoaError MoaUtils::ServiceCSlot6(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 6, a, b); }
MoaError MoaUtils::ServiceCSlot7(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 7, a, b); }
MoaError MoaUtils::ServiceCSlot8(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 8, a, b); }
MoaError MoaUtils::ServiceCSlot9(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 9, a, b); }
MoaError MoaUtils::ServiceCSlot10(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(C, 10, a, b); }

MoaError MoaUtils::ServiceDSlot3(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(D, 3, a, b); }
MoaError MoaUtils::ServiceDSlot4(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(D, 4, a, b); }

MoaError MoaUtils::ServiceESlot3(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 3, a, b); }
MoaError MoaUtils::ServiceESlot4(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 4, a, b); }
MoaError MoaUtils::ServiceESlot5(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 5, a, b); }
MoaError MoaUtils::ServiceESlot6(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 6, a, b); }
MoaError MoaUtils::ServiceESlot7(MoaWord a) { return ZAMU_SERVICE_SLOT(E, 7, a); }
MoaError MoaUtils::ServiceESlot8(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 8, a, b); }
MoaError MoaUtils::ServiceESlot9(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(E, 9, a, b); }
// The numbers jump from 9 to 12 here, while the adapter's own table runs on without a gap, from 26
// to 27.
MoaError MoaUtils::ServiceESlot12(MoaWord a) { return ZAMU_SERVICE_SLOT(E, 12, a); }

// Service F lives on an object the caller names, not on the host callback.
MoaError MoaUtils::ServiceFSlot3(IMoaUnknown* object, MoaWord a) {
  // The macro can't be used for service F because it fixes the callback as the source. These four
  // therefore work without an attached callback, and a null object yields kErrNoInterface.
  return CallService(object, kIID_HostServiceF, &HostServiceF::Slot3, a);
}
MoaError MoaUtils::ServiceFSlot4(IMoaUnknown* object, MoaWord a) {
  return CallService(object, kIID_HostServiceF, &HostServiceF::Slot4, a);
}
MoaError MoaUtils::ServiceFSlot5(IMoaUnknown* object, MoaWord a) {
  return CallService(object, kIID_HostServiceF, &HostServiceF::Slot5, a);
}
MoaError MoaUtils::ServiceFSlot6(IMoaUnknown* object, MoaWord a) {
  return CallService(object, kIID_HostServiceF, &HostServiceF::Slot6, a);
}

// The G forwarders follow the adapter's table, not the service's numbering. ServiceGSlot17, for
// example, sits at position 33 and calls slot 17. Positions come from the declaration order in the
// class, so reordering the definitions here changes nothing, but reordering the declarations moves
// slots under their callers.
MoaError MoaUtils::ServiceGSlot3(MoaWord a, MoaWord b, MoaWord c, MoaWord d, MoaWord e) {
  return ZAMU_SERVICE_SLOT(G, 3, a, b, c, d, e);
}
MoaError MoaUtils::ServiceGSlot17(MoaWord a, MoaWord b, MoaWord c, MoaWord d, MoaWord e,
                                  MoaWord f) {
  return ZAMU_SERVICE_SLOT(G, 17, a, b, c, d, e, f);
}
MoaError MoaUtils::ServiceGSlot15(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 15, a, b); }
MoaError MoaUtils::ServiceGSlot14(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 14, a, b); }
MoaError MoaUtils::ServiceGSlot4(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 4, a, b); }
MoaError MoaUtils::ServiceGSlot5(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(G, 5, a, b, c);
}
MoaError MoaUtils::ServiceGSlot6(MoaWord a, MoaWord b, MoaWord c, MoaWord d) {
  return ZAMU_SERVICE_SLOT(G, 6, a, b, c, d);
}
MoaError MoaUtils::ServiceGSlot7(MoaWord a, MoaWord b, MoaWord c, MoaWord d) {
  return ZAMU_SERVICE_SLOT(G, 7, a, b, c, d);
}
MoaError MoaUtils::ServiceGSlot8(MoaWord a, MoaWord b, MoaWord c, MoaWord d) {
  return ZAMU_SERVICE_SLOT(G, 8, a, b, c, d);
}
MoaError MoaUtils::ServiceGSlot9(MoaWord a, MoaWord b, MoaWord c, MoaWord d) {
  return ZAMU_SERVICE_SLOT(G, 9, a, b, c, d);
}
MoaError MoaUtils::ServiceGSlot10(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(G, 10, a, b, c);
}
MoaError MoaUtils::ServiceGSlot11(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(G, 11, a, b, c);
}
MoaError MoaUtils::ServiceGSlot12(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 12, a, b); }
MoaError MoaUtils::ServiceGSlot13(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 13, a, b); }
MoaError MoaUtils::ServiceGSlot16(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 16, a, b); }
MoaError MoaUtils::ServiceGSlot18(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 18, a, b); }
MoaError MoaUtils::ServiceGSlot19(MoaWord a) { return ZAMU_SERVICE_SLOT(G, 19, a); }
MoaError MoaUtils::ServiceGSlot23(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 23, a, b); }
MoaError MoaUtils::ServiceGSlot24(MoaWord a, MoaWord b) { return ZAMU_SERVICE_SLOT(G, 24, a, b); }
MoaError MoaUtils::ServiceGSlot20(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(G, 20, a, b, c);
}
MoaError MoaUtils::ServiceGSlot21(MoaWord a, MoaWord b, MoaWord c) {
  return ZAMU_SERVICE_SLOT(G, 21, a, b, c);
}
MoaError MoaUtils::ServiceGSlot22(MoaWord a) { return ZAMU_SERVICE_SLOT(G, 22, a); }

#undef ZAMU_SERVICE_SLOT

// ---- Operations the script side uses -----------------------------------------------------------

MoaError MoaUtils::CreateInstance(const MoaID* classId, const MoaID* iid, void** out) {
  if (callback_ == nullptr) {
    if (out != nullptr) *out = nullptr;  // callers rely on an interface or null
    return kErrNoInterface;
  }
  // The host fills *out; a reference it hands over there is the caller's to release.
  return callback_->CreateInstance(classId, iid, out);
}

// As in the other operations with an out parameter that go through CallService, *out is not
// written when the service can't be had, so read it only after a result of 0.
MoaError MoaUtils::StringToSymbol(const char* text, HostSymbol* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::StringToSymbol, text,
                     out);
}

MoaError MoaUtils::ValueType(const HostValue* value, int32_t* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueType, value, out);
}

// The count changed here is the value's, kept by the host. The release that CallService makes
// afterwards concerns the service interface and doesn't undo it.
MoaError MoaUtils::ValueAddRef(const HostValue* value) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueAddRef, value);
}

MoaError MoaUtils::ValueRelease(HostValue* value) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueRelease, value);
}

MoaError MoaUtils::ValueToSymbol(const HostValue* value, HostSymbol* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueToSymbol, value,
                     out);
}

MoaError MoaUtils::ValueStringLength(const HostValue* value, int32_t* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueStringLength,
                     value, out);
}

// The service is already released when the caller reads the text. The pointer is given back
// through ValueReleaseStringPtr with the same value, which queries the service afresh.
MoaError MoaUtils::ValueStringPtr(const HostValue* value, const char** out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueStringPtr, value,
                     out);
}

MoaError MoaUtils::ValueReleaseStringPtr(const HostValue* value) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::ValueReleaseStringPtr,
                     value);
}

// This and the next three conversions have the host write into a HostValue that the caller
// provides; no storage is made here.
MoaError MoaUtils::IntegerToValue(int32_t number, HostValue* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::IntegerToValue, number,
                     out);
}

MoaError MoaUtils::SymbolToValue(HostSymbol symbol, HostValue* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::SymbolToValue, symbol,
                     out);
}

MoaError MoaUtils::FloatToValue(double number, HostValue* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::FloatToValue, number,
                     out);
}

MoaError MoaUtils::StringToValue(const char* text, HostValue* out) {
  return CallService(callback_, kIID_HostValueServices, &HostValueServices::StringToValue, text,
                     out);
}

// The call service stays referenced while the handler runs and is released even if the call
// throws. argCount must match the number of values at args, since nothing here can compare them.
MoaError MoaUtils::CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                                     HostValue* result) {
  return CallService(callback_, kIID_HostCallServices, &HostCallServices::CallScriptHandler,
                     handler, argCount, args, result);
}

// Lists come from a service of their own, so these operations can answer kErrNoInterface even
// where the value operations succeed.
MoaError MoaUtils::NewListValue(HostValue* out) {
  return CallService(callback_, kIID_HostListServices, &HostListServices::NewListValue, out);
}

// The list is passed as a non-const pointer, so the host works on the caller's own HostValue and
// not on a copy made here.
MoaError MoaUtils::AppendValueToList(HostValue* list, const HostValue* element) {
  return CallService(callback_, kIID_HostListServices, &HostListServices::AppendValueToList, list,
                     element);
}

MoaError MoaUtils::NewPropListValue(HostValue* out) {
  return CallService(callback_, kIID_HostListServices, &HostListServices::NewPropListValue, out);
}

// Property and value share one type, so swapping them would still compile; the order has to stay
// property first, then value.
MoaError MoaUtils::AppendValueToPropList(HostValue* list, const HostValue* property,
                                         const HostValue* value) {
  return CallService(callback_, kIID_HostListServices, &HostListServices::AppendValueToPropList,
                     list, property, value);
}

// No reference to xvalue is taken or dropped here; the caller must keep it alive for the duration
// of the call.
MoaError MoaUtils::XValueToValue(IMoaMmXValue* xvalue, HostValue* out) {
  return CallService(callback_, kIID_HostXValueServices, &HostXValueServices::XValueToValue, xvalue,
                     out);
}

}  // namespace zamu
