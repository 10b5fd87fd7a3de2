/*
 * Implements the value calls a module makes on the host, as checks around the shared ValueStore
 * and SymbolTable, neither of which it owns. Each call runs Guard first, then rejects null
 * pointers, then lets the store verify that the handle is live, and only then touches the entry.
 * Errors come back as codes, and a handle that is not live is also recorded as a fault. Values
 * made here start with one reference, which the caller gives back through ValueRelease.
 */
#include "stage/value_services.h"

#include <string>

#include "stage/host.h"

namespace zamu {
namespace stage {

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a kind is added.
int32_t TypeCodeOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::kVoid:
      return kTypeCodeVoid;
    case ValueKind::kInteger:
      return kTypeCodeInteger;
    case ValueKind::kFloat:
      return kTypeCodeFloat;
    case ValueKind::kString:
      return kTypeCodeString;
    case ValueKind::kSymbol:
      return kTypeCodeSymbol;
    case ValueKind::kList:
      return kTypeCodeList;
    case ValueKind::kPropList:
      return kTypeCodePropList;
    case ValueKind::kObject:
      return kTypeCodeObject;
    case ValueKind::kScript:
      return kTypeCodeScript;
    case ValueKind::kInvalid:
      break;
  }
  // Reached for kInvalid, or for a number outside the enumeration.
  return -1;
}

ValueServices::ValueServices(ValueStore* values, SymbolTable* symbols, FaultLog* faults)
    : HostPiece("HostValueServices", faults), values_(values), symbols_(symbols) {}

// Shared by the reserved slots: the call is recorded as a fault with its slot number and refused.
MoaError ValueServices::Reserved(int slot) {
  Guard();
  faults()->Record("HostValueServices reserved slot " + std::to_string(slot) + " called");
  return kErrNotSupported;
}

MoaError ValueServices::Reserved4() { return Reserved(4); }
MoaError ValueServices::Reserved8() { return Reserved(8); }
MoaError ValueServices::Reserved10() { return Reserved(10); }
MoaError ValueServices::Reserved12() { return Reserved(12); }
MoaError ValueServices::Reserved15() { return Reserved(15); }
MoaError ValueServices::Reserved16() { return Reserved(16); }

MoaError ValueServices::StringToSymbol(const char* text, HostSymbol* out) {
  Guard();
  if (text == nullptr || out == nullptr) return kErrBadArgument;
  *out = symbols_->Intern(text);
  return 0;
}

MoaError ValueServices::ValueType(const HostValue* value, int32_t* out) {
  Guard();
  if (value == nullptr || out == nullptr) return kErrBadArgument;
  // The all-zero handle is void and has no entry, yet Check accepts it, so it must be answered
  // before Find's result is dereferenced. Real handles carry the slot index plus one in word[0],
  // so the first slot gives 1 and does not collide with it.
  if (value->word[0] == 0 && value->word[1] == 0) {
    *out = kTypeCodeVoid;
    return 0;
  }
  if (!values_->Check(*value, "ValueType")) return kErrInvalidValue;
  *out = TypeCodeOf(values_->Find(*value)->kind);
  return 0;
}

// Void succeeds without anything being counted.
MoaError ValueServices::ValueAddRef(const HostValue* value) {
  Guard();
  if (value == nullptr) return kErrBadArgument;
  return values_->AddRef(*value, "ValueAddRef") ? 0 : kErrInvalidValue;
}

// The store gets a copy of the handle, so the caller's words stay unchanged even when this was the
// last reference. That last release also releases what the value held, which can run a module
// object's Release.
MoaError ValueServices::ValueRelease(HostValue* value) {
  Guard();
  if (value == nullptr) return kErrBadArgument;
  return values_->Release(*value, "ValueRelease") ? 0 : kErrInvalidValue;
}

MoaError ValueServices::ValueToSymbol(const HostValue* value, HostSymbol* out) {
  Guard();
  if (value == nullptr || out == nullptr) return kErrBadArgument;
  if (!values_->Check(*value, "ValueToSymbol")) return kErrInvalidValue;
  const ValueEntry* entry = values_->Find(*value);
  // Void passes Check but may have no entry, hence the null test; it ends as kErrWrongKind.
  if (entry != nullptr && entry->kind == ValueKind::kSymbol) {
    *out = entry->symbol;
    return 0;
  }
  // A string is interned on the spot, which can add a new symbol; "Go" and "GO" give the same one.
  if (entry != nullptr && entry->kind == ValueKind::kString) {
    *out = symbols_->Intern(entry->text);
    return 0;
  }
  return kErrWrongKind;
}

// Does not call Guard itself; its callers do so first. Void gets past Check and is then refused as
// the wrong kind, without a fault.
ValueEntry* ValueServices::StringEntry(const HostValue* value, const char* who, MoaError* error) {
  if (value == nullptr) {
    *error = kErrBadArgument;
    return nullptr;
  }
  if (!values_->Check(*value, who)) {
    *error = kErrInvalidValue;
    return nullptr;
  }
  ValueEntry* entry = values_->Find(*value);
  if (entry == nullptr || entry->kind != ValueKind::kString) {
    *error = kErrWrongKind;
    return nullptr;
  }
  return entry;
}

MoaError ValueServices::ValueStringLength(const HostValue* value, int32_t* out) {
  Guard();
  MoaError error = 0;
  ValueEntry* entry = StringEntry(value, "ValueStringLength", &error);
  if (entry == nullptr) return error;
  // Tested after the value, so a bad value with a null `out` reports the value's error.
  if (out == nullptr) return kErrBadArgument;
  *out = static_cast<int32_t>(entry->text.size());
  return 0;
}

// Hands out the entry's own buffer, not a copy, and takes no reference: the caller must keep the
// value alive while using the text. The borrow is counted on the entry and in the store's total,
// and freeing the string while it is borrowed records a fault.
MoaError ValueServices::ValueStringPtr(const HostValue* value, const char** out) {
  Guard();
  MoaError error = 0;
  ValueEntry* entry = StringEntry(value, "ValueStringPtr", &error);
  if (entry == nullptr) return error;
  if (out == nullptr) return kErrBadArgument;
  *out = entry->text.c_str();
  ++entry->borrows;
  values_->AdjustBorrows(1);
  return 0;
}

MoaError ValueServices::ValueReleaseStringPtr(const HostValue* value) {
  Guard();
  MoaError error = 0;
  ValueEntry* entry = StringEntry(value, "ValueReleaseStringPtr", &error);
  if (entry == nullptr) return error;
  // Refused before either counter moves, so an extra release cannot push them below zero.
  if (entry->borrows <= 0) {
    faults()->Record("ValueReleaseStringPtr without a borrow");
    return kErrBadArgument;
  }
  --entry->borrows;
  values_->AdjustBorrows(-1);
  return 0;
}

MoaError ValueServices::IntegerToValue(int32_t number, HostValue* out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  // Emplace takes a slot, sets its kind and writes the handle; the payload is filled in through
  // the returned entry.
  values_->Emplace(ValueKind::kInteger, out)->integer = number;
  return 0;
}

MoaError ValueServices::SymbolToValue(HostSymbol symbol, HostValue* out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  // With three names interned, 1 to 3 pass while 0 and 4 fail. `out` is then set to void, so the
  // caller is not left with an old handle.
  if (!symbols_->Known(symbol)) {
    *out = kEmptyValue;
    return kErrInvalidValue;
  }
  values_->Emplace(ValueKind::kSymbol, out)->symbol = symbol;
  return 0;
}

MoaError ValueServices::FloatToValue(double number, HostValue* out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  values_->Emplace(ValueKind::kFloat, out)->number = number;
  return 0;
}

MoaError ValueServices::StringToValue(const char* text, HostValue* out) {
  Guard();
  if (text == nullptr || out == nullptr) return kErrBadArgument;
  // The characters up to the terminating zero are copied into the entry, so the caller's buffer
  // may go away afterwards.
  values_->Emplace(ValueKind::kString, out)->text = text;
  return 0;
}

}  // namespace stage
}  // namespace zamu
