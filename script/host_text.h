// Small host-facing helpers shared by the properties, methods and delivery: symbol comparison,
// text conversion and property-list entries.
#ifndef ZAMU_SCRIPT_HOST_TEXT_H_
#define ZAMU_SCRIPT_HOST_TEXT_H_

#include <cstddef>

#include "host/encoding_converter.h"
#include "host/moa_types.h"
#include "host/moa_utils.h"
#include "script/owned_value.h"

namespace zamu {

// True when `symbol` is the host's symbol of `name`, looked up now. A failed lookup matches
// nothing.
bool IsSymbol(MoaUtils* adapter, HostSymbol symbol, const char* name);

// The host's symbol of `name`, or 0 when the lookup fails.
HostSymbol SymbolOf(MoaUtils* adapter, const char* name);

// Converts `length` bytes (terminator included) from `fromCode` to `toCode` with factor 4; the
// result is converter->Output().
void ConvertText(EncodingConverter* converter, const char* fromCode, const char* toCode,
                 const void* text, size_t length);

// When `value` is a host string: converts its text from `fromCode` to `toCode` into the
// converter and answers true. Otherwise the converter is left as it was.
bool ConvertStringValue(MoaUtils* adapter, const HostValue* value, const char* fromCode,
                        const char* toCode, EncodingConverter* converter);

// True when `value` is present and of the given type code.
bool HasValueType(MoaUtils* adapter, const HostValue* value, int32_t type);

// Appends [#key: value] to a property list, then releases the key and `value`.
void AddPropEntry(MoaUtils* adapter, HostValue* list, const char* key, OwnedValue value);

}  // namespace zamu

#endif  // ZAMU_SCRIPT_HOST_TEXT_H_
