// Where the bridge takes TUIO in: "[ADDR:]PORT" for UDP, "tcp:[ADDR:]PORT" for TCP.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_LISTEN_ADDRESS_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_LISTEN_ADDRESS_H_

#include <cstdint>
#include <string>

namespace zamu {

struct ListenAddress {
  enum class Transport { kUdp, kTcp };
  Transport transport = Transport::kUdp;
  std::string address = "127.0.0.1";  // numeric IPv4; loopback unless given
  uint16_t port = 3333;               // 0: one the system picks
};

// False, with the reason in *error, for text that names no IPv4 address and port.
bool ParseListenAddress(const std::string& text, ListenAddress* out, std::string* error);

// "udp 127.0.0.1:3333"
std::string Describe(const ListenAddress& listen, uint16_t boundPort);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_LISTEN_ADDRESS_H_
