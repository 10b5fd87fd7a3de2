// What the touch tracker asks of the system beyond sockets, each platform's way
// (touch_system_posix.cc, touch_system_win32.cc; the build picks one): the machine's addresses
// for the page's URL, random bytes for the access token, and a terminal for the QR code.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_SYSTEM_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_SYSTEM_H_

#include <cstddef>
#include <string>
#include <vector>

namespace zamu {
namespace touch {

// The machine's IPv4 addresses as text, in the system's order (loopback among them).
std::vector<std::string> MachineAddresses();

// Fills `bytes` from the system's source of random bytes; false, with *error, when it fails.
bool SystemRandomBytes(unsigned char* bytes, size_t size, std::string* error);

// Whether standard output is a terminal that shows colours, made ready for the QR code's UTF-8
// glyphs: on Windows a console gets the UTF-8 code page (its own back at exit) and escape
// sequences turned on (false where Windows has none).
bool PrepareOutputForQrCode();

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_TOUCH_SYSTEM_H_
