// The host's interfaces and the module's own, as tables of operations (slots). Every table begins
// with the three IMoaUnknown slots; the order of declaration is the order of the slots, so nothing
// here may be reordered. Slots whose roles the module does not use are declared by their number.
#ifndef ZAMU_HOST_MOA_INTERFACES_H_
#define ZAMU_HOST_MOA_INTERFACES_H_

#include <cstdint>

#include "host/moa_types.h"

namespace zamu {

// Slots 0 to 2 of every interface. Release and AddRef answer the new reference count.
struct IMoaUnknown {
  virtual MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) = 0;
  virtual uint32_t ZAMU_CALL AddRef() = 0;
  virtual uint32_t ZAMU_CALL Release() = 0;

 protected:
  ~IMoaUnknown() = default;  // interfaces are never deleted through these tables
};

// ---- Host pieces -------------------------------------------------------------------------------

// The host's memory for module-made blocks (interface objects, the class-info array).
struct HostAllocator : IMoaUnknown {
  virtual void* ZAMU_CALL Alloc(uint32_t size) = 0;  // slot 3
  virtual void ZAMU_CALL Free(void* block) = 0;      // slot 4
};

// The host's root: hands out services by id (slot 0) and creates instances of classes.
struct HostCallback : IMoaUnknown {
  virtual MoaError ZAMU_CALL CreateInstance(const MoaID* classId, const MoaID* iid,
                                            void** out) = 0;  // 3
};

// The first 48 bytes (six pointer-sized words) of every host object of a module class. Word 0 is
// the object's own IMoaUnknown table: a pointer to the host object is called as an IMoaUnknown.
struct HostObjectHeader {
  void* unknownTable;
  void* hostWord1;
  HostCallback* callback;
  HostAllocator* allocator;
  void* hostWord4;
  void* hostWord5;
};
static_assert(sizeof(HostObjectHeader) == 6 * sizeof(void*), "six pointer-sized words");

inline IMoaUnknown* HostObjectUnknown(void* hostObject) {
  return static_cast<IMoaUnknown*>(hostObject);
}
inline HostObjectHeader* HostObjectHeaderOf(void* hostObject) {
  return static_cast<HostObjectHeader*>(hostObject);
}

// Values, symbols and strings.
struct HostValueServices : IMoaUnknown {
  virtual MoaError ZAMU_CALL StringToSymbol(const char* text, HostSymbol* out) = 0;         // 3
  virtual MoaError ZAMU_CALL Reserved4() = 0;                                               // 4
  virtual MoaError ZAMU_CALL ValueType(const HostValue* value, int32_t* out) = 0;           // 5
  virtual MoaError ZAMU_CALL ValueAddRef(const HostValue* value) = 0;                       // 6
  virtual MoaError ZAMU_CALL ValueRelease(HostValue* value) = 0;                            // 7
  virtual MoaError ZAMU_CALL Reserved8() = 0;                                               // 8
  virtual MoaError ZAMU_CALL ValueToSymbol(const HostValue* value, HostSymbol* out) = 0;    // 9
  virtual MoaError ZAMU_CALL Reserved10() = 0;                                              // 10
  virtual MoaError ZAMU_CALL ValueStringLength(const HostValue* value, int32_t* out) = 0;   // 11
  virtual MoaError ZAMU_CALL Reserved12() = 0;                                              // 12
  virtual MoaError ZAMU_CALL ValueStringPtr(const HostValue* value, const char** out) = 0;  // 13
  virtual MoaError ZAMU_CALL ValueReleaseStringPtr(const HostValue* value) = 0;             // 14
  virtual MoaError ZAMU_CALL Reserved15() = 0;                                              // 15
  virtual MoaError ZAMU_CALL Reserved16() = 0;                                              // 16
  virtual MoaError ZAMU_CALL IntegerToValue(int32_t number, HostValue* out) = 0;            // 17
  virtual MoaError ZAMU_CALL SymbolToValue(HostSymbol symbol, HostValue* out) = 0;          // 18
  virtual MoaError ZAMU_CALL FloatToValue(double number, HostValue* out) = 0;               // 19
  virtual MoaError ZAMU_CALL StringToValue(const char* text, HostValue* out) = 0;           // 20
};

// Linear and property lists. The lists keep their own references to what is appended.
struct HostListServices : IMoaUnknown {
  virtual MoaError ZAMU_CALL NewListValue(HostValue* out) = 0;                                  // 3
  virtual MoaError ZAMU_CALL AppendValueToList(HostValue* list, const HostValue* element) = 0;  // 4
  virtual MoaError ZAMU_CALL Reserved5() = 0;                                                   // 5
  virtual MoaError ZAMU_CALL Reserved6() = 0;                                                   // 6
  virtual MoaError ZAMU_CALL Reserved7() = 0;                                                   // 7
  virtual MoaError ZAMU_CALL NewPropListValue(HostValue* out) = 0;                              // 8
  virtual MoaError ZAMU_CALL AppendValueToPropList(HostValue* list, const HostValue* property,
                                                   const HostValue* value) = 0;  // 9
};

// Calls into script code.
struct HostCallServices : IMoaUnknown {
  virtual MoaError ZAMU_CALL Reserved3() = 0;  // 3
  virtual MoaError ZAMU_CALL Reserved4() = 0;  // 4
  virtual MoaError ZAMU_CALL CallScriptHandler(HostSymbol handler, int32_t argCount,
                                               HostValue* args,
                                               HostValue* result) = 0;  // 5
};

struct IMoaMmXValue;

// Wraps a module's value object as a host value.
struct HostXValueServices : IMoaUnknown {
  virtual MoaError ZAMU_CALL Reserved3() = 0;                                          // 3
  virtual MoaError ZAMU_CALL XValueToValue(IMoaMmXValue* xvalue, HostValue* out) = 0;  // 4
};

struct IMoaNotificationClient;

// Subscriptions to host notifications such as the idle notification.
struct HostNotificationService : IMoaUnknown {
  virtual MoaError ZAMU_CALL Subscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                                       uint32_t flags,
                                       void* refCon) = 0;  // 3
  virtual MoaError ZAMU_CALL Unsubscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                                         uint32_t flags) = 0;  // 4
};

struct HostRegistryEntry : IMoaUnknown {
  virtual MoaError ZAMU_CALL Reserved3() = 0;  // 3
  virtual MoaError ZAMU_CALL Reserved4() = 0;  // 4
  virtual MoaError ZAMU_CALL Reserved5() = 0;  // 5
  virtual MoaError ZAMU_CALL SetEntryValue(uint32_t typeCode, const void* value, uint32_t size,
                                           const char* key) = 0;  // 6
};

struct HostRegistryCache : IMoaUnknown {
  virtual MoaError ZAMU_CALL Reserved3() = 0;  // 3
  virtual MoaError ZAMU_CALL Reserved4() = 0;  // 4
  virtual MoaError ZAMU_CALL Reserved5() = 0;  // 5
  virtual MoaError ZAMU_CALL Reserved6() = 0;  // 6
  virtual MoaError ZAMU_CALL AddRegistryEntry(void* context, const MoaID* classId, const MoaID* iid,
                                              HostRegistryEntry** out) = 0;  // 7
};

// Host services that only the adapter's unused slots reach. Only the slot numbers and the
// number of argument words are fixed.
struct HostServiceA : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4() = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot7(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot8(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot9(MoaWord, MoaWord, MoaWord) = 0;
};

struct HostServiceB : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord, MoaWord) = 0;
};

struct HostServiceC : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3() = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot7(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot8(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot9(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot10(MoaWord, MoaWord) = 0;
};

struct HostServiceD : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord, MoaWord) = 0;
};

struct HostServiceE : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot7(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot8(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot9(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot10() = 0;
  virtual MoaError ZAMU_CALL Slot11() = 0;
  virtual MoaError ZAMU_CALL Slot12(MoaWord) = 0;
};

// Queried on an object that the caller passes, not on the host callback.
struct HostServiceF : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord) = 0;
};

struct HostServiceG : IMoaUnknown {
  virtual MoaError ZAMU_CALL Slot3(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot4(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot5(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot6(MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot7(MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot8(MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot9(MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot10(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot11(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot12(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot13(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot14(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot15(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot16(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot17(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot18(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot19(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot20(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot21(MoaWord, MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot22(MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot23(MoaWord, MoaWord) = 0;
  virtual MoaError ZAMU_CALL Slot24(MoaWord, MoaWord) = 0;
};

// ---- Interfaces the module implements ----------------------------------------------------------

// Registration of the module's scripting class.
struct IMoaRegister : IMoaUnknown {
  virtual MoaError ZAMU_CALL Register(HostRegistryCache* cache, void* context) = 0;  // 3
};

// Class-level call: the message table's handlers (0 is new).
struct IMoaMmXScript : IMoaUnknown {
  virtual MoaError ZAMU_CALL Call(MethodCall* call) = 0;  // 3
};

// An object as a script value: properties, methods, printed forms.
struct IMoaMmXValue : IMoaUnknown {
  virtual MoaError ZAMU_CALL AcceptData(void* data) = 0;                 // 3
  virtual MoaError ZAMU_CALL Unsupported4(uint32_t* out) = 0;            // 4
  virtual MoaError ZAMU_CALL Unsupported5(uint32_t, uint32_t) = 0;       // 5
  virtual MoaError ZAMU_CALL Unsupported6(uint32_t, uint32_t* out) = 0;  // 6
  virtual MoaError ZAMU_CALL ReadProperty(HostValue* unused, HostSymbol property,
                                          int32_t indexCount, HostValue* indexValues,
                                          HostValue* out) = 0;  // 7
  virtual MoaError ZAMU_CALL WriteProperty(HostSymbol property, int32_t indexCount,
                                           HostValue* indexValues,
                                           HostValue* newValue) = 0;  // 8
  virtual MoaError ZAMU_CALL ReadPropertyAlt(HostValue* unused, HostSymbol property,
                                             int32_t indexCount, HostValue* indexValues,
                                             HostValue* out) = 0;    // 9
  virtual MoaError ZAMU_CALL Unsupported10(uint32_t, uint32_t) = 0;  // 10
  virtual MoaError ZAMU_CALL DeleteItem(HostValue* args) = 0;        // 11
  virtual MoaError ZAMU_CALL Unsupported12(uint32_t) = 0;            // 12
  virtual MoaError ZAMU_CALL AppendItem(HostValue* value) = 0;       // 13
  virtual MoaError ZAMU_CALL CallMethod(MethodCall* call) = 0;       // 14
  virtual MoaError ZAMU_CALL Unsupported15(uint32_t, uint32_t) = 0;  // 15
  virtual MoaError ZAMU_CALL StringForm(HostValue* out) = 0;         // 16
  virtual MoaError ZAMU_CALL SymbolForm(HostSymbol* out) = 0;        // 17
  virtual MoaError ZAMU_CALL Unsupported18(uint32_t* out) = 0;       // 18
  virtual MoaError ZAMU_CALL Unsupported19(uint32_t) = 0;            // 19
  virtual MoaError ZAMU_CALL Unsupported20(uint32_t) = 0;            // 20
};

// The host's callback for notifications it was subscribed to.
struct IMoaNotificationClient : IMoaUnknown {
  virtual MoaError ZAMU_CALL OnNotification(const MoaID* notifyId, void* notifyData,
                                            void* refCon) = 0;  // 3
};

}  // namespace zamu

#endif  // ZAMU_HOST_MOA_INTERFACES_H_
