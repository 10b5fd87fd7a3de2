/*
 * Writes a host value as compact JSON, recursing through lists and property lists. Every level
 * appends to the same output string, so no partial texts are joined afterwards. Strings and floats
 * go through the shared JSON text helpers, which AppendKey uses for object keys too.
 */
#include "tools/zamu-host/value_json.h"

#include <charconv>

#include "tools/common/json_text.h"

namespace zamu {

std::string JsonNumber(double number) {
  std::string out;
  AppendJsonNumber(&out, number);
  return out;
}

namespace {

// An object key: a symbol's name, a string's text, otherwise the printed form.
void AppendKey(stage::Host& host, HostValue key, std::string* out) {
  // A symbol and a string with the same text give the same key; repeated keys are written as they
  // come.
  if (auto name = host.SymbolNameOf(key)) return AppendJsonString(out, *name);
  if (auto text = host.StringOf(key)) return AppendJsonString(out, *text);
  AppendJsonString(out, host.Print(key));
}

void AppendJson(stage::Host& host, HostValue value, std::string* out) {
  // The kind found here is what allows the cases below to dereference their optionals unchecked.
  switch (host.KindOf(value)) {
    case stage::ValueKind::kVoid:
      *out += "null";
      return;
    case stage::ValueKind::kInteger: {
      char text[16];
      const std::to_chars_result written =
          std::to_chars(text, text + sizeof text, *host.IntegerOf(value));
      // to_chars writes no terminating zero, so the end pointer sets the length.
      out->append(text, written.ptr);
      return;
    }
    case stage::ValueKind::kFloat:
      AppendJsonNumber(out, *host.FloatOf(value));
      return;
    case stage::ValueKind::kString:
      AppendJsonString(out, *host.StringOf(value));
      return;
    case stage::ValueKind::kSymbol:
      AppendJsonString(out, *host.SymbolNameOf(value));
      return;
    case stage::ValueKind::kList: {
      *out += '[';
      // Empty before the first element only, so two elements give [1,2] and an empty list gives
      // [].
      const char* separator = "";
      for (const HostValue& element : host.Elements(value)) {
        *out += separator;
        AppendJson(host, element, out);
        separator = ",";
      }
      *out += ']';
      return;
    }
    case stage::ValueKind::kPropList: {
      *out += '{';
      const char* separator = "";
      for (const auto& [key, item] : host.Entries(value)) {
        *out += separator;
        AppendKey(host, key, out);
        *out += ':';
        AppendJson(host, item, out);
        separator = ",";
      }
      *out += '}';
      return;
    }
    // These kinds have no JSON counterpart and leave the switch to be written as a string of their
    // printed form.
    case stage::ValueKind::kObject:
    case stage::ValueKind::kScript:
    case stage::ValueKind::kInvalid:
      break;
  }
  AppendJsonString(out, host.Print(value));
}

}  // namespace

std::string ValueToJson(stage::Host& host, HostValue value) {
  std::string out;
  AppendJson(host, value, &out);
  return out;
}

}  // namespace zamu
