// CScript_IMoaMmXValue: a VEV object as the host's scripts see it, with its properties, its
// methods and its printed forms. Its last Release disposes the object.
#ifndef ZAMU_SCRIPT_SCRIPT_VALUE_H_
#define ZAMU_SCRIPT_SCRIPT_VALUE_H_

#include <cstdint>

#include "core/interface_object.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "script/script_instance.h"

namespace zamu {

class MoaUtils;

class CScript_IMoaMmXValue final : public InterfaceObject<CScript_IMoaMmXValue, IMoaMmXValue> {
 public:
  explicit CScript_IMoaMmXValue(void* hostObject) noexcept : InterfaceObject(hostObject) {}
  ~CScript_IMoaMmXValue() = default;

  // The script instance is disposed along with this interface object, so a pointer obtained from
  // instance() must not be kept past the last Release.
  void OnFinalRelease() { DisposeScriptInstance(instance()); }

  MoaError ZAMU_CALL AcceptData(void* data) override;
  MoaError ZAMU_CALL Unsupported4(uint32_t* out) override;
  MoaError ZAMU_CALL Unsupported5(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL Unsupported6(uint32_t, uint32_t* out) override;
  MoaError ZAMU_CALL ReadProperty(HostValue* unused, HostSymbol property, int32_t indexCount,
                                  HostValue* indexValues, HostValue* out) override;
  MoaError ZAMU_CALL WriteProperty(HostSymbol property, int32_t indexCount, HostValue* indexValues,
                                   HostValue* newValue) override;
  MoaError ZAMU_CALL ReadPropertyAlt(HostValue* unused, HostSymbol property, int32_t indexCount,
                                     HostValue* indexValues, HostValue* out) override;
  MoaError ZAMU_CALL Unsupported10(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL DeleteItem(HostValue* args) override;
  MoaError ZAMU_CALL Unsupported12(uint32_t) override;
  MoaError ZAMU_CALL AppendItem(HostValue* value) override;
  MoaError ZAMU_CALL CallMethod(MethodCall* call) override;
  MoaError ZAMU_CALL Unsupported15(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL StringForm(HostValue* out) override;
  MoaError ZAMU_CALL SymbolForm(HostSymbol* out) override;
  MoaError ZAMU_CALL Unsupported18(uint32_t* out) override;
  MoaError ZAMU_CALL Unsupported19(uint32_t) override;
  MoaError ZAMU_CALL Unsupported20(uint32_t) override;

  // Worked out from the owner on each call and not cached here, so every method reaches the same
  // shared state through the host object.
  ScriptInstance* instance() const { return ScriptInstanceOf(owner()); }

 private:
  MoaUtils* adapter() const { return instance()->adapter; }

  // Properties (script_properties.cc).
  MoaError DoReadProperty(HostSymbol property, int32_t indexCount, HostValue* indexValues,
                          HostValue* out);
  // Refuses more than two index values before it compares any name, so even a known property
  // answers kErrNoSuchProperty when indexCount is 3.
  MoaError DoWriteProperty(HostSymbol property, int32_t indexCount, HostValue* indexValues,
                           HostValue* newValue);
  // Has the host create a GuidValue, hands it the DirectorCode text and then the class id, and
  // returns it wrapped as a value. If creation fails, out is not touched.
  MoaError ReadIID(HostValue* out);
  // Converts the stored text together with its closing NUL, so the converter's output can be used
  // as a C string.
  MoaError ReadDirectorCode(HostValue* out);
  // Builds an argument array of one empty value followed by the index values and runs the named
  // method through CallMethod. One index value gives a count of 2; five are cut to two and give 3.
  // Only an answer of 0 writes out.
  MoaError ForwardRead(const char* method, int32_t indexCount, HostValue* indexValues,
                       HostValue* out);
  // Like ForwardRead, but the new value follows the last index value: with one index the array is
  // empty, index, new value, and the count is 3. The method's result is released whatever the
  // answer, since a write has nowhere to return it.
  MoaError ForwardWrite(const char* method, int32_t indexCount, HostValue* indexValues,
                        HostValue* newValue);

  // Methods (script_methods.cc, connection_list.cc).
  MoaError DispatchMethod(MethodCall* call);
  MoaError Interface(MethodCall* call);
  MoaError GetDirectorCode(MethodCall* call);
  MoaError SetDirectorCode(MethodCall* call);
  MoaError GetAt(MethodCall* call);
  MoaError SetAt(MethodCall* call);
  MoaError OnDataMethod(MethodCall* call);
  MoaError SetScriptObject(MethodCall* call);
  MoaError GetConnectionList(MethodCall* call);
  MoaError ReactorRun(MethodCall* call);
  MoaError Open(MethodCall* call);
};

}  // namespace zamu

#endif  // ZAMU_SCRIPT_SCRIPT_VALUE_H_
