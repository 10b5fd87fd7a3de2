/*
 * Wraps the host adapter's symbol, string and list calls for the script side. Symbols are looked
 * up afresh on each call, and a failed lookup yields no match or 0. Converted text stays in the
 * caller's converter, so it can be read after the host's string pointer has been given back.
 */
#include "script/host_text.h"

namespace zamu {

namespace {
constexpr int kConversionFactor = 4;  // room for four output bytes per input byte
}  // namespace

bool IsSymbol(MoaUtils* adapter, HostSymbol symbol, const char* name) {
  HostSymbol named = 0;
  return adapter->StringToSymbol(name, &named) == 0 && named == symbol;
}

HostSymbol SymbolOf(MoaUtils* adapter, const char* name) {
  HostSymbol named = 0;
  if (adapter->StringToSymbol(name, &named) != 0) return 0;
  return named;
}

void ConvertText(EncodingConverter* converter, const char* fromCode, const char* toCode,
                 const void* text, size_t length) {
  converter->SetFromCode(fromCode);
  converter->SetToCode(toCode);
  converter->OpenDescriptor();
  converter->Convert(text, length, kConversionFactor);
}

bool HasValueType(MoaUtils* adapter, const HostValue* value, int32_t type) {
  if (value == nullptr) return false;
  int32_t actual = -1;
  return adapter->ValueType(value, &actual) == 0 && actual == type;
}

bool ConvertStringValue(MoaUtils* adapter, const HostValue* value, const char* fromCode,
                        const char* toCode, EncodingConverter* converter) {
  if (!HasValueType(adapter, value, kValueTypeString)) return false;
  int32_t length = 0;
  const char* text = nullptr;
  adapter->ValueStringLength(value, &length);
  const bool borrowed = adapter->ValueStringPtr(value, &text) == 0;
  if (text != nullptr && length >= 0) {
    // The added byte takes the terminator along: for "UTF-8" the length is 5 and 6 bytes are
    // converted.
    ConvertText(converter, fromCode, toCode, text, static_cast<size_t>(length) + 1);
  }
  // Given back only if the host granted it, and only after the conversion has read the text.
  if (borrowed) adapter->ValueReleaseStringPtr(value);
  // Reports the type alone: without a usable pointer or length it is still true, with the
  // converter untouched.
  return true;
}

void AddPropEntry(MoaUtils* adapter, HostValue* list, const char* key, OwnedValue value) {
  OwnedValue keyValue(adapter);  // released first, then the value
  adapter->SymbolToValue(SymbolOf(adapter, key), keyValue.out());
  adapter->AppendValueToPropList(list, keyValue.out(), value.out());
}

}  // namespace zamu
