#include "tools/zamu-host/value_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zamu {

std::string JsonNumber(double number) {
  if (!std::isfinite(number)) return "null";
  char text[64];
  std::to_chars_result written;
  float narrow = static_cast<float>(number);
  if (static_cast<double>(narrow) == number) {
    written = std::to_chars(text, text + sizeof text, narrow);
  } else {
    written = std::to_chars(text, text + sizeof text, number);
  }
  return std::string(text, written.ptr);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;  // other bytes pass as they are; the module's text is UTF-8
        }
    }
  }
  return out + "\"";
}

namespace {

// An object key: a symbol's name, a string's text, otherwise the printed form.
std::string JsonKey(stage::Host& host, HostValue key) {
  if (auto name = host.SymbolNameOf(key)) return JsonString(*name);
  if (auto text = host.StringOf(key)) return JsonString(*text);
  return JsonString(host.Print(key));
}

}  // namespace

std::string ValueToJson(stage::Host& host, HostValue value) {
  switch (host.KindOf(value)) {
    case stage::ValueKind::kVoid:
      return "null";
    case stage::ValueKind::kInteger:
      return std::to_string(*host.IntegerOf(value));
    case stage::ValueKind::kFloat:
      return JsonNumber(*host.FloatOf(value));
    case stage::ValueKind::kString:
      return JsonString(*host.StringOf(value));
    case stage::ValueKind::kSymbol:
      return JsonString(*host.SymbolNameOf(value));
    case stage::ValueKind::kList: {
      std::string out = "[";
      const char* separator = "";
      for (const HostValue& element : host.Elements(value)) {
        out += separator + ValueToJson(host, element);
        separator = ",";
      }
      return out + "]";
    }
    case stage::ValueKind::kPropList: {
      std::string out = "{";
      const char* separator = "";
      for (const auto& [key, item] : host.Entries(value)) {
        out += separator + JsonKey(host, key) + ":" + ValueToJson(host, item);
        separator = ",";
      }
      return out + "}";
    }
    case stage::ValueKind::kObject:
    case stage::ValueKind::kScript:
    case stage::ValueKind::kInvalid:
      break;
  }
  return JsonString(host.Print(value));
}

}  // namespace zamu
