/*
 * Turns a host value into text by switching on its kind and appending to one string, with lists
 * and property lists recursing into what they hold. Numbers go through std::to_chars, which
 * ignores the locale. A module object is asked for its own string form, so printing can run module
 * code.
 */
#include "stage/value_printer.h"

#include <charconv>
#include <cstdio>

#include "stage/host.h"

namespace zamu {
namespace stage {

namespace {

// Numbers are formatted without locale machinery: the message window's form never varies.
void AppendFloat(std::string* out, double number) {
  // The largest double has 309 digits before the point; with sign, point and four decimals that
  // makes 315 characters, so the conversion cannot run out of room and its error code is not
  // tested.
  char text[400];  // room for any double in fixed notation with four decimals
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 4);
  // to_chars writes no terminating zero, so the end of the text is the pointer it returned.
  out->append(text, written.ptr);
}

void AppendInteger(std::string* out, int32_t number) {
  // The longest result, -2147483648, takes 11 characters.
  char text[16];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, number);
  out->append(text, written.ptr);
}

}  // namespace

std::string FormatFloat(double number) {
  std::string text;
  AppendFloat(&text, number);
  return text;
}

std::string FormatId(const MoaID& id) {
  // 32 hex digits, four hyphens and two braces make 38 characters, 39 with the terminating zero.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0], id.data4[1],
                id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

namespace {

// Falls back to <Object> when StringForm fails or its result yields no text.
std::string PrintObject(Host& host, IMoaMmXValue* object) {
  HostValue form = kEmptyValue;
  if (object->StringForm(&form) != 0) return "<Object>";
  std::optional<std::string> text = host.StringOf(form);
  // The form is this function's to release once StringForm has succeeded. The text was copied out
  // of it before, so it outlives the release.
  host.Release(form);
  return text ? *text : "<Object>";
}

// Appends, so that a whole event is printed into one string.
void AppendValue(Host& host, HostValue value, std::string* out) {
  switch (host.KindOf(value)) {
    case ValueKind::kVoid:
      *out += "<Void>";
      return;
    case ValueKind::kInteger:
      // Dereferenced without a test, here and in the cases below, because KindOf has just
      // established the kind.
      AppendInteger(out, *host.IntegerOf(value));
      return;
    case ValueKind::kFloat:
      AppendFloat(out, *host.FloatOf(value));
      return;
    // The text is put between the quotes as it is, with no escaping.
    case ValueKind::kString:
      *out += '"';
      *out += *host.StringOf(value);
      *out += '"';
      return;
    case ValueKind::kSymbol:
      *out += '#';
      *out += *host.SymbolNameOf(value);
      return;
    case ValueKind::kList: {
      *out += '[';
      // Empty before the first element and ", " afterwards, so no separator leads or trails.
      const char* separator = "";
      for (const HostValue& element : host.Elements(value)) {
        *out += separator;
        AppendValue(host, element, out);
        separator = ", ";
      }
      *out += ']';
      return;
    }
    case ValueKind::kPropList: {
      const auto entries = host.Entries(value);
      // Without this case an empty property list would print as [], just like an empty list.
      if (entries.empty()) {
        *out += "[:]";
        return;
      }
      *out += '[';
      const char* separator = "";
      for (const auto& [key, item] : entries) {
        *out += separator;
        AppendValue(host, key, out);
        *out += ": ";
        AppendValue(host, item, out);
        separator = ", ";
      }
      *out += ']';
      return;
    }
    case ValueKind::kObject:
      *out += PrintObject(host, host.XValueOf(value));
      return;
    case ValueKind::kScript:
      *out += "(script \"";
      *out += host.ScriptNameOf(value);
      *out += "\")";
      return;
    case ValueKind::kInvalid:
      break;
  }
  *out += "<Invalid>";
}

}  // namespace

std::string PrintValue(Host& host, HostValue value) {
  std::string text;
  AppendValue(host, value, &text);
  return text;
}

}  // namespace stage
}  // namespace zamu
