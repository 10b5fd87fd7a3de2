/*
 * Splits a listen option into transport, address and port, keeping the defaults for whatever the
 * text omits, and formats the result for display.
 */
#include "tools/tuio_bridge/listen_address.h"

#include "tools/common/host_port.h"

namespace zamu {

bool ParseListenAddress(const std::string& text, ListenAddress* out, std::string* error) {
  ListenAddress listen;
  std::string rest = text;
  if (rest.compare(0, 4, "tcp:") == 0) {
    listen.transport = ListenAddress::Transport::kTcp;
    rest = rest.substr(4);
  } else if (rest.compare(0, 4, "udp:") == 0) {
    rest = rest.substr(4);
  }
  size_t colon = rest.rfind(':');
  std::string port = colon == std::string::npos ? rest : rest.substr(colon + 1);
  if (colon != std::string::npos) {
    listen.address = rest.substr(0, colon);
    if (!IsNumericIpv4(listen.address)) {
      *error =
          "--listen needs a numeric IPv4 address such as 0.0.0.0, not '" + listen.address + "'";
      return false;
    }
  }
  if (!ParsePort(port, 0, &listen.port)) {
    *error = "--listen needs [tcp:][ADDR:]PORT with a port from 0 to 65535, not '" + text + "'";
    return false;
  }
  *out = listen;
  return true;
}

// The bound port is passed separately because listen.port may be 0, which names no real port.
std::string Describe(const ListenAddress& listen, uint16_t boundPort) {
  return std::string(listen.transport == ListenAddress::Transport::kTcp ? "tcp " : "udp ") +
         listen.address + ":" + std::to_string(boundPort);
}

}  // namespace zamu
