// The fixed text with which a VEV object describes its members, in the process's narrow
// encoding: sections opened by the marker bytes 0xA1 0xE1, one member per line, each line ended
// by a carriage return.
#ifndef ZAMU_SCRIPT_INTERFACE_DESCRIPTION_H_
#define ZAMU_SCRIPT_INTERFACE_DESCRIPTION_H_

#include <cstddef>

namespace zamu {

#define ZAMU_SECTION_MARKER "\xA1\xE1"

inline constexpr char kInterfaceDescription[] = ZAMU_SECTION_MARKER
    "common\r"
    "-Interface:STRING\r"
    "+Directorcode:STRING\r"
    "-Pointer:LONG_PTR\r"
    "-Ppointer:LONG_PTR\r"  //
    ZAMU_SECTION_MARKER
    "VEV\r"
    "Open(hostname:STRING):INT\r"
    "Reactor_Run():INT\r"
    "-IID:GUID\r"
    "#ScriptObject:SCRIPT\r"
    "#OnData:Symbol\r"
    "-CIDcount:INT\r"
    "-ConnectionList:LIST\r";

#undef ZAMU_SECTION_MARKER

inline constexpr size_t kInterfaceDescriptionLength = sizeof(kInterfaceDescription) - 1;
static_assert(kInterfaceDescriptionLength == 216, "216 bytes and the terminating zero");

}  // namespace zamu

#endif  // ZAMU_SCRIPT_INTERFACE_DESCRIPTION_H_
