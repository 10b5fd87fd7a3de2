// Property reads and writes of a VEV object. Names are compared in a fixed order, each symbol
// looked up at the moment of comparison; some properties forward to a method.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/encoding_converter.h"
#include "host/moa_ids.h"
#include "host/moa_utils.h"
#include "host/query_interface.h"
#include "script/guarded.h"
#include "script/host_text.h"
#include "script/owned_value.h"
#include "script/script_value.h"
#include "tracker/ccr_connector.h"

namespace zamu {

namespace {

// A forwarded call carries the empty value, at most two index values and, for a write, the new
// value.
constexpr int32_t kMaxCarriedIndexValues = 2;

// Addresses reach scripts as integers; on a 64-bit host only the low 32 bits fit.
int32_t Low32(const void* address) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

// How many of the given index values a forwarded call carries.
int32_t CarriedCount(int32_t indexCount, const HostValue* indexValues) {
  if (indexValues == nullptr) return 0;
  return std::clamp(indexCount, 0, kMaxCarriedIndexValues);
}

}  // namespace

MoaError CScript_IMoaMmXValue::ReadProperty(HostValue*, HostSymbol property, int32_t indexCount,
                                            HostValue* indexValues, HostValue* out) {
  return Guarded([&] { return DoReadProperty(property, indexCount, indexValues, out); });
}

MoaError CScript_IMoaMmXValue::ReadPropertyAlt(HostValue* unused, HostSymbol property,
                                               int32_t indexCount, HostValue* indexValues,
                                               HostValue* out) {
  return ReadProperty(unused, property, indexCount, indexValues, out);
}

MoaError CScript_IMoaMmXValue::WriteProperty(HostSymbol property, int32_t indexCount,
                                             HostValue* indexValues, HostValue* newValue) {
  return Guarded([&] { return DoWriteProperty(property, indexCount, indexValues, newValue); });
}

MoaError CScript_IMoaMmXValue::DoReadProperty(HostSymbol property, int32_t indexCount,
                                              HostValue* indexValues, HostValue* out) {
  MoaUtils* utils = adapter();
  ScriptInstance* self = instance();
  if (IsSymbol(utils, property, "IID")) return ReadIID(out);
  if (IsSymbol(utils, property, "IID_ptr")) {
    utils->IntegerToValue(Low32(&kClassIdCScript), out);
    return 0;
  }
  if (IsSymbol(utils, property, "interface")) {
    return ForwardRead("Interface", indexCount, indexValues, out);
  }
  if (IsSymbol(utils, property, "Pointer")) {
    utils->IntegerToValue(Low32(self->connector), out);
    return 0;
  }
  if (IsSymbol(utils, property, "Ppointer")) {
    utils->IntegerToValue(Low32(&self->connector), out);
    return 0;
  }
  if (IsSymbol(utils, property, "DirectorCode")) return ReadDirectorCode(out);
  if (IsSymbol(utils, property, "CIDcount")) {
    utils->IntegerToValue(self->connector->ConnectionCount(), out);
    return 0;
  }
  if (IsSymbol(utils, property, "ConnectionList")) {
    return ForwardRead("GetConnectionList", indexCount, indexValues, out);
  }
  return kErrNoSuchProperty;
}

MoaError CScript_IMoaMmXValue::DoWriteProperty(HostSymbol property, int32_t indexCount,
                                               HostValue* indexValues, HostValue* newValue) {
  // More index values than the forwarded call carries: refused rather than cut short.
  if (indexCount > kMaxCarriedIndexValues) return kErrNoSuchProperty;
  MoaUtils* utils = adapter();
  if (IsSymbol(utils, property, "DirectorCode")) {
    return ForwardWrite("SetDirectorCode", indexCount, indexValues, newValue);
  }
  if (IsSymbol(utils, property, "ScriptObject")) {
    return ForwardWrite("SetScriptObject", indexCount, indexValues, newValue);
  }
  if (IsSymbol(utils, property, "OnData")) {
    return ForwardWrite("OnData", indexCount, indexValues, newValue);
  }
  return kErrNoSuchProperty;
}

MoaError CScript_IMoaMmXValue::ReadIID(HostValue* out) {
  MoaUtils* utils = adapter();
  OwnedInterface<IMoaMmXValue> guid;  // an instance handed out with a failure goes with it too
  MoaError made = utils->CreateInstance(&kClassIdGuidValue, &kIID_IMoaMmXValue,
                                        reinterpret_cast<void**>(guid.out()));
  if (made != 0 || guid.get() == nullptr) {
    if (made == 0) made = kErrNoInterface;
    return made;  // out left as it was
  }

  {
    OwnedValue code(utils);
    utils->StringToValue(instance()->DirectorCode, code.out());
    guid->WriteProperty(SymbolOf(utils, "DirectorCode"), 0, nullptr, code.out());
  }

  guid->AcceptData(const_cast<MoaID*>(&kClassIdCScript));
  utils->XValueToValue(guid.get(), out);
  return 0;  // the out value keeps the instance alive
}

MoaError CScript_IMoaMmXValue::ReadDirectorCode(HostValue* out) {
  const char* code = instance()->DirectorCode;
  EncodingConverter converter;
  ConvertText(&converter, "char", code, code, std::strlen(code) + 1);
  adapter()->StringToValue(converter.Output(), out);
  return 0;
}

MoaError CScript_IMoaMmXValue::ForwardRead(const char* method, int32_t indexCount,
                                           HostValue* indexValues, HostValue* out) {
  const int32_t carried = CarriedCount(indexCount, indexValues);
  HostValue args[1 + kMaxCarriedIndexValues] = {kEmptyValue, kEmptyValue, kEmptyValue};
  std::copy(indexValues, indexValues + carried, args + 1);
  MethodCall call = {{0, 0}, SymbolOf(adapter(), method), kEmptyValue, carried + 1, args};
  const MoaError answer = CallMethod(&call);
  if (answer == 0) *out = call.result;  // the reference passes to the caller
  return answer;
}

MoaError CScript_IMoaMmXValue::ForwardWrite(const char* method, int32_t indexCount,
                                            HostValue* indexValues, HostValue* newValue) {
  const int32_t carried = CarriedCount(indexCount, indexValues);
  HostValue args[2 + kMaxCarriedIndexValues] = {kEmptyValue, kEmptyValue, kEmptyValue, kEmptyValue};
  std::copy(indexValues, indexValues + carried, args + 1);
  args[1 + carried] = newValue != nullptr ? *newValue : kEmptyValue;  // a copy, no reference
  MethodCall call = {{0, 0}, SymbolOf(adapter(), method), kEmptyValue, carried + 2, args};
  const MoaError answer = CallMethod(&call);
  adapter()->ValueRelease(&call.result);
  return answer;
}

}  // namespace zamu
