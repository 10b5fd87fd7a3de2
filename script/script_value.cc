// The value interface's simple slots: the unsupported ones, the list-item forwards and the
// printed forms.
#include "script/script_value.h"

#include <cstdint>
#include <cstdio>

#include "host/moa_utils.h"
#include "script/host_text.h"

namespace zamu {

MoaError CScript_IMoaMmXValue::AcceptData(void*) { return 0; }

MoaError CScript_IMoaMmXValue::Unsupported4(uint32_t* out) {
  if (out != nullptr) *out = 0;
  return kErrNotSupported;
}

MoaError CScript_IMoaMmXValue::Unsupported5(uint32_t, uint32_t) { return kErrNotSupported; }

// Alone among the Unsupported slots of this class it answers 0, so a caller takes the zero written
// to out as a real result.
MoaError CScript_IMoaMmXValue::Unsupported6(uint32_t, uint32_t* out) {
  if (out != nullptr) *out = 0;
  return 0;
}

MoaError CScript_IMoaMmXValue::Unsupported10(uint32_t, uint32_t) { return kErrNotSupported; }

MoaError CScript_IMoaMmXValue::DeleteItem(HostValue* args) {
  // The argument count is fixed at 1, so CallMethod is told of args[0] alone, and the host's own
  // array is passed on without a copy.
  MethodCall call = {{0, 0}, SymbolOf(adapter(), "delete"), kEmptyValue, 1, args};
  return CallMethod(&call);
}

MoaError CScript_IMoaMmXValue::Unsupported12(uint32_t) { return kErrNotSupported; }

MoaError CScript_IMoaMmXValue::AppendItem(HostValue* value) {
  // Slot 0 is an empty placeholder and the item itself sits in slot 1, the layout the property
  // forwards use too. A null value is appended as the empty value, and the item is copied without
  // taking a reference.
  HostValue args[2] = {kEmptyValue, value != nullptr ? *value : kEmptyValue};
  MethodCall call = {{0, 0}, SymbolOf(adapter(), "append"), kEmptyValue, 2, args};
  return CallMethod(&call);
}

MoaError CScript_IMoaMmXValue::Unsupported15(uint32_t, uint32_t) { return kErrNotSupported; }

MoaError CScript_IMoaMmXValue::StringForm(HostValue* out) {
  // The whole address, so that no two live objects print alike.
  char text[64];
  // The longest text is 6 characters, a 20-character number and the closing bracket, 27 in all, so
  // 64 bytes cannot cut it short. An object at 0x1000 prints as < VEV 4096>.
  std::snprintf(text, sizeof text, "< VEV %lld>",
                static_cast<long long>(reinterpret_cast<intptr_t>(this)));
  adapter()->StringToValue(text, out);
  return 0;
}

MoaError CScript_IMoaMmXValue::SymbolForm(HostSymbol* out) {
  adapter()->StringToSymbol("VEV", out);
  return 0;
}

MoaError CScript_IMoaMmXValue::Unsupported18(uint32_t* out) {
  if (out != nullptr) *out = 0;
  return kErrNotSupported;
}

MoaError CScript_IMoaMmXValue::Unsupported19(uint32_t) { return kErrNotSupported; }

MoaError CScript_IMoaMmXValue::Unsupported20(uint32_t) { return kErrNotSupported; }

}  // namespace zamu
