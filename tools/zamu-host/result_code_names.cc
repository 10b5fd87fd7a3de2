/*
 * Turns numeric result codes into text for console messages: a switch maps the known codes to
 * fixed names, and the eight-digit hex form goes in front of the name.
 */
#include "tools/zamu-host/result_code_names.h"

#include <cstdio>

#include "stage/host.h"

namespace zamu {
namespace console {

const char* ResultCodeName(MoaError code) {
  switch (code) {
    case kErrNotSupported:
      return "NotSupported";
    case kErrNoSuchProperty:
      return "NoSuchProperty";
    case kErrNoSuchMethod:
      return "NoSuchMethod";
    case kErrOutOfMemory:
      return "OutOfMemory";
    case kErrObjectsAlive:
      return "ObjectsAlive";
    case kErrNoSuchInterface:
      return "NoSuchInterface";
    case kErrNoSuchClass:
      return "NoSuchClass";
    case kErrNoInterface:
      return "NoInterface";
    case stage::kErrInvalidValue:
      return "InvalidValue";
    case stage::kErrWrongKind:
      return "WrongKind";
    case stage::kErrNotSubscribed:
      return "NotSubscribed";
    case stage::kErrBadArgument:
      return "BadArgument";
    default:
      // An empty string rather than null, so that DescribeResultCode can test the first character
      // directly.
      return "";
  }
}

std::string DescribeResultCode(MoaError code) {
  char hex[16];
  // "0x", eight digits and the terminator take 11 of the 16 bytes; %X needs an unsigned argument.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = hex;
  const char* name = ResultCodeName(code);
  if (*name != '\0') text += std::string(" ") + name;
  return text;
}

}  // namespace console
}  // namespace zamu
