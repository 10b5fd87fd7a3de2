#include "stage/value_printer.h"

#include <cstdio>

#include "stage/host.h"

namespace zamu {
namespace stage {

std::string FormatFloat(double number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", number);
  return text;
}

std::string FormatId(const MoaID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.data1), id.data2, id.data3, id.data4[0], id.data4[1],
                id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

namespace {

std::string PrintObject(Host& host, IMoaMmXValue* object) {
  HostValue form = kEmptyValue;
  if (object->StringForm(&form) != 0) return "<Object>";
  std::optional<std::string> text = host.StringOf(form);
  host.Release(form);
  return text ? *text : "<Object>";
}

}  // namespace

std::string PrintValue(Host& host, HostValue value) {
  switch (host.KindOf(value)) {
    case ValueKind::kVoid:
      return "<Void>";
    case ValueKind::kInteger:
      return std::to_string(*host.IntegerOf(value));
    case ValueKind::kFloat:
      return FormatFloat(*host.FloatOf(value));
    case ValueKind::kString:
      return "\"" + *host.StringOf(value) + "\"";
    case ValueKind::kSymbol:
      return "#" + *host.SymbolNameOf(value);
    case ValueKind::kList: {
      std::string text = "[";
      const char* separator = "";
      for (const HostValue& element : host.Elements(value)) {
        text += separator + PrintValue(host, element);
        separator = ", ";
      }
      return text + "]";
    }
    case ValueKind::kPropList: {
      auto entries = host.Entries(value);
      if (entries.empty()) return "[:]";
      std::string text = "[";
      const char* separator = "";
      for (const auto& [key, item] : entries) {
        text += separator + PrintValue(host, key) + ": " + PrintValue(host, item);
        separator = ", ";
      }
      return text + "]";
    }
    case ValueKind::kObject:
      return PrintObject(host, host.XValueOf(value));
    case ValueKind::kScript:
      return "(script \"" + host.ScriptNameOf(value) + "\")";
    case ValueKind::kInvalid:
      break;
  }
  return "<Invalid>";
}

}  // namespace stage
}  // namespace zamu
