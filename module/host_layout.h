// The byte figures the host relies on, checked at compile time for the build at hand. The host
// is a 32-bit program: there every figure below is its own. A 64-bit build (the native Linux one,
// loaded only by the stand-in) keeps the same fields in the same order at their natural sizes, so
// every record that holds a pointer grows; pointer-free records are the same in both.
#ifndef ZAMU_MODULE_HOST_LAYOUT_H_
#define ZAMU_MODULE_HOST_LAYOUT_H_

#include <cstddef>
#include <cwchar>

#include "host/moa_interfaces.h"
#include "module/register_interface.h"
#include "module/xscript_interface.h"
#include "script/script_instance.h"
#include "script/script_notification.h"
#include "script/script_value.h"

namespace zamu::host_layout {

// Pointer-free records (HostValue 8 bytes, MoaID 16, ClassInfoRecord 40, BlobSample 24, the
// offsets of MethodCall and TrackerEvent) are checked where they are declared.

// Records with pointers: one word per pointer.
inline constexpr size_t kWord = sizeof(void*);
static_assert(kWord == 4 || kWord == 8);

// The host object header: six words; the callback is word 2, the allocator word 3.
inline constexpr size_t kHeaderBytes = kWord == 4 ? 24 : 48;
static_assert(sizeof(HostObjectHeader) == kHeaderBytes);
static_assert(offsetof(HostObjectHeader, callback) == 2 * kWord);
static_assert(offsetof(HostObjectHeader, allocator) == 3 * kWord);

// A VEV object: the header, then the adapter at byte 24 (48), the 256-byte DirectorCode, three
// more pointers, the handler symbol and the script object.
inline constexpr size_t kInstanceBytes = kWord == 4 ? 308 : 352;
static_assert(sizeof(ScriptInstance) == kInstanceBytes);
static_assert(offsetof(ScriptInstance, adapter) == kHeaderBytes);
static_assert(offsetof(ScriptInstance, DirectorCode) == kHeaderBytes + kWord);

// Interface objects: their table, their owner and their count; 12 bytes (24).
inline constexpr size_t kInterfaceObjectBytes = kWord == 4 ? 12 : 24;
static_assert(sizeof(CRegister_IMoaRegister) == kInterfaceObjectBytes);
static_assert(sizeof(CScript_IMoaMmXScript) == kInterfaceObjectBytes);
static_assert(sizeof(CScript_IMoaMmXValue) == kInterfaceObjectBytes);
static_assert(sizeof(CScript_IMoaNotificationClient) == kInterfaceObjectBytes);

// Wide text: two bytes a character on Windows, the host's platform; four on Linux. Wide byte
// lengths are counted in sizeof(wchar_t) throughout, so they follow.
#if defined(_WIN32)
static_assert(sizeof(wchar_t) == 2);
#else
static_assert(sizeof(wchar_t) == 4);
#endif

}  // namespace zamu::host_layout

#endif  // ZAMU_MODULE_HOST_LAYOUT_H_
