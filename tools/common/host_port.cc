/*
 * Checks command-line text by strict parsing, with no name lookup; SplitHostPort relies on
 * ParsePort for the part after the colon.
 */
#include "tools/common/host_port.h"

#include <charconv>

namespace zamu {

bool ParsePort(const std::string& text, int lowest, uint16_t* port) {
  int number = 0;
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, number);
  // Stopping before the end rejects "80x", and a number too large for int comes back as an error
  // code.
  if (text.empty() || code != std::errc() || stop != end || number < lowest || number > 65535) {
    return false;
  }
  *port = static_cast<uint16_t>(number);
  return true;
}

bool IsNumericIpv4(const std::string& text) {
  int parts = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    int number = 0;
    // Three digits at most keep the number below 1000; in "1234" the fourth digit then fails the
    // test for a dot.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      number = number * 10 + (text[i] - '0');
      ++i;
    }
    const size_t digits = i - start;
    if (digits == 0 || number > 255 || (digits > 1 && text[start] == '0')) return false;
    if (++parts == 4) return i == text.size();
    if (i == text.size() || text[i] != '.') return false;
    ++i;
  }
  // Reached by empty text and by text that ends in a dot too early, such as "1.2.3.".
  return false;
}

bool SplitHostPort(const std::string& text, int lowestPort, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
  // Parsing into a local leaves *port untouched when the text is refused.
  uint16_t number = 0;
  if (colon == std::string::npos || colon == 0 ||
      !ParsePort(text.substr(colon + 1), lowestPort, &number)) {
    return false;
  }
  *host = text.substr(0, colon);
  *port = number;
  return true;
}

std::string PortInUseHint(const std::string& freePortOption) {
  return "; another program holds the port: " + freePortOption + " picks a free one";
}

}  // namespace zamu
