// The adapter through which the script side reaches the host's value, list, call and xvalue
// services. Every operation queries one service from the host callback, calls one slot on it,
// releases it again and hands back the host's result code unchanged.
#ifndef ZAMU_HOST_MOA_UTILS_H_
#define ZAMU_HOST_MOA_UTILS_H_

#include <cstdint>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

class MoaUtils final {
 public:
  MoaUtils();
  ~MoaUtils();  // not virtual: the table below must hold exactly the 54 slots

  MoaUtils(const MoaUtils&) = delete;
  MoaUtils& operator=(const MoaUtils&) = delete;

  // ---- The 54 slots of the adapter's table, in slot order ----------------------------------
  // Slot 0: forwarded to the held callback's QueryInterface, without a query of its own.
  virtual MoaError QueryHostInterface(const MoaID* iid, void** out);
  virtual MoaError ServiceASlot3(MoaWord, MoaWord);                                      // 1
  virtual MoaError ServiceASlot5(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord, MoaWord);  // 2
  virtual MoaError ServiceASlot6(MoaWord);                                               // 3
  virtual MoaError ServiceASlot7(MoaWord);                                               // 4
  virtual MoaError ServiceASlot8(MoaWord, MoaWord, MoaWord);                             // 5
  virtual MoaError ServiceASlot9(MoaWord, MoaWord, MoaWord);                             // 6
  virtual MoaError ServiceBSlot3(MoaWord, MoaWord);                                      // 7
  virtual MoaError ServiceBSlot4(MoaWord, MoaWord);                                      // 8
  virtual MoaError ServiceBSlot5(MoaWord, MoaWord);                                      // 9
  virtual MoaError ServiceBSlot6(MoaWord, MoaWord);                                      // 10
  virtual MoaError ServiceCSlot4(MoaWord, MoaWord);                                      // 11
  virtual MoaError ServiceCSlot5(MoaWord, MoaWord);                                      // 12
  virtual MoaError ServiceCSlot6(MoaWord, MoaWord);                                      // 13
  virtual MoaError ServiceCSlot7(MoaWord, MoaWord);                                      // 14
  virtual MoaError ServiceCSlot8(MoaWord, MoaWord);                                      // 15
  virtual MoaError ServiceCSlot9(MoaWord, MoaWord);                                      // 16
  virtual MoaError ServiceCSlot10(MoaWord, MoaWord);                                     // 17
  virtual MoaError ServiceDSlot3(MoaWord, MoaWord);                                      // 18
  virtual MoaError ServiceDSlot4(MoaWord, MoaWord);                                      // 19
  virtual MoaError ServiceESlot3(MoaWord, MoaWord);                                      // 20
  virtual MoaError ServiceESlot4(MoaWord, MoaWord);                                      // 21
  virtual MoaError ServiceESlot5(MoaWord, MoaWord);                                      // 22
  virtual MoaError ServiceESlot6(MoaWord, MoaWord);                                      // 23
  virtual MoaError ServiceESlot7(MoaWord);                                               // 24
  virtual MoaError ServiceESlot8(MoaWord, MoaWord);                                      // 25
  virtual MoaError ServiceESlot9(MoaWord, MoaWord);                                      // 26
  virtual MoaError ServiceESlot12(MoaWord);                                              // 27
  // Slots 28 to 31 query the object given, not the held callback.
  virtual MoaError ServiceFSlot3(IMoaUnknown* object, MoaWord);                           // 28
  virtual MoaError ServiceFSlot4(IMoaUnknown* object, MoaWord);                           // 29
  virtual MoaError ServiceFSlot5(IMoaUnknown* object, MoaWord);                           // 30
  virtual MoaError ServiceFSlot6(IMoaUnknown* object, MoaWord);                           // 31
  virtual MoaError ServiceGSlot3(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord);            // 32
  virtual MoaError ServiceGSlot17(MoaWord, MoaWord, MoaWord, MoaWord, MoaWord, MoaWord);  // 33
  virtual MoaError ServiceGSlot15(MoaWord, MoaWord);                                      // 34
  virtual MoaError ServiceGSlot14(MoaWord, MoaWord);                                      // 35
  virtual MoaError ServiceGSlot4(MoaWord, MoaWord);                                       // 36
  virtual MoaError ServiceGSlot5(MoaWord, MoaWord, MoaWord);                              // 37
  virtual MoaError ServiceGSlot6(MoaWord, MoaWord, MoaWord, MoaWord);                     // 38
  virtual MoaError ServiceGSlot7(MoaWord, MoaWord, MoaWord, MoaWord);                     // 39
  virtual MoaError ServiceGSlot8(MoaWord, MoaWord, MoaWord, MoaWord);                     // 40
  virtual MoaError ServiceGSlot9(MoaWord, MoaWord, MoaWord, MoaWord);                     // 41
  virtual MoaError ServiceGSlot10(MoaWord, MoaWord, MoaWord);                             // 42
  virtual MoaError ServiceGSlot11(MoaWord, MoaWord, MoaWord);                             // 43
  virtual MoaError ServiceGSlot12(MoaWord, MoaWord);                                      // 44
  virtual MoaError ServiceGSlot13(MoaWord, MoaWord);                                      // 45
  virtual MoaError ServiceGSlot16(MoaWord, MoaWord);                                      // 46
  virtual MoaError ServiceGSlot18(MoaWord, MoaWord);                                      // 47
  virtual MoaError ServiceGSlot19(MoaWord);                                               // 48
  virtual MoaError ServiceGSlot23(MoaWord, MoaWord);                                      // 49
  virtual MoaError ServiceGSlot24(MoaWord, MoaWord);                                      // 50
  virtual MoaError ServiceGSlot20(MoaWord, MoaWord, MoaWord);                             // 51
  virtual MoaError ServiceGSlot21(MoaWord, MoaWord, MoaWord);                             // 52
  virtual MoaError ServiceGSlot22(MoaWord);                                               // 53

  // ---- Lifecycle -----------------------------------------------------------------------------
  // Takes one reference to each; releases whatever was held before. Both must be non-null.
  void Attach(HostCallback* callback, HostAllocator* allocator);

  // ---- Operations the script side uses ------------------------------------------------------
  // Each answers the host's result code, or kErrNoInterface (calling nothing) when the service
  // can't be had.

  // Calls the held callback directly: no query, no release.
  MoaError CreateInstance(const MoaID* classId, const MoaID* iid, void** out);

  MoaError StringToSymbol(const char* text, HostSymbol* out);
  MoaError ValueType(const HostValue* value, int32_t* out);
  MoaError ValueAddRef(const HostValue* value);
  MoaError ValueRelease(HostValue* value);
  MoaError ValueToSymbol(const HostValue* value, HostSymbol* out);
  MoaError ValueStringLength(const HostValue* value, int32_t* out);
  MoaError ValueStringPtr(const HostValue* value, const char** out);
  MoaError ValueReleaseStringPtr(const HostValue* value);
  MoaError IntegerToValue(int32_t number, HostValue* out);
  MoaError SymbolToValue(HostSymbol symbol, HostValue* out);
  MoaError FloatToValue(double number, HostValue* out);
  MoaError StringToValue(const char* text, HostValue* out);

  MoaError CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                             HostValue* result);

  MoaError NewListValue(HostValue* out);
  MoaError AppendValueToList(HostValue* list, const HostValue* element);
  MoaError NewPropListValue(HostValue* out);
  MoaError AppendValueToPropList(HostValue* list, const HostValue* property,
                                 const HostValue* value);

  MoaError XValueToValue(IMoaMmXValue* xvalue, HostValue* out);

 private:
  HostCallback* callback_;    // one reference; every service query goes here
  HostAllocator* allocator_;  // one reference, held for the adapter's lifetime
};

}  // namespace zamu

#endif  // ZAMU_HOST_MOA_UTILS_H_
