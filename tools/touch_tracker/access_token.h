// The secret a page must show when the tool listens beyond loopback: 128 random bits from the
// system's random source, as 32 hex digits, and how a URL and a QR code of it are written.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_ACCESS_TOKEN_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_ACCESS_TOKEN_H_

#include <string>
#include <string_view>

namespace zamu {
namespace touch {

// False, with *error, when the system gives no random bytes.
bool MakeAccessToken(std::string* token, std::string* error);

// Whether `given` is `token`, in a time that does not depend on where they differ.
bool TokenMatches(std::string_view given, std::string_view token);

// The value of `name` in the query of a request target ("/link?t=abc" -> "abc"); empty when
// absent.
std::string_view QueryValue(std::string_view target, std::string_view name);

// The QR code of `text` for a terminal: two rows of modules a line, with a quiet zone. With
// `colour`, ANSI colours make it dark on light whatever the terminal's theme; without, light
// modules are full blocks (for dark terminals). Empty when the text does not fit a QR code.
std::string TerminalQrCode(const std::string& text, bool colour);

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_ACCESS_TOKEN_H_
