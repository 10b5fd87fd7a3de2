#include "tools/common/host_port.h"

#include <charconv>

namespace zamu {

bool ParsePort(const std::string& text, int lowest, uint16_t* port) {
  int number = 0;
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, number);
  if (text.empty() || code != std::errc() || stop != end || number < lowest || number > 65535) {
    return false;
  }
  *port = static_cast<uint16_t>(number);
  return true;
}

bool SplitHostPort(const std::string& text, int lowestPort, std::string* host, uint16_t* port) {
  const size_t colon = text.rfind(':');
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
