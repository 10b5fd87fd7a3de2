// Ports, numeric IPv4 addresses and "HOST:PORT" addresses as every tool reads them from its
// command line.
#ifndef ZAMU_TOOLS_COMMON_HOST_PORT_H_
#define ZAMU_TOOLS_COMMON_HOST_PORT_H_

#include <cstdint>
#include <string>

namespace zamu {

// A port: a whole number from `lowest` (0 where the system may pick one, else 1) to 65535,
// digits only (no sign, no spaces).
bool ParsePort(const std::string& text, int lowest, uint16_t* port);

// A numeric IPv4 address in dotted form, such as 127.0.0.1: four numbers from 0 to 255 without
// leading zeros, as inet_pton reads them (names are not looked up). The same on every platform.
bool IsNumericIpv4(const std::string& text);

// "HOST:PORT", split at the last colon (so "[::1]:7000" keeps its brackets in *host): a host
// that is not empty and a port as ParsePort reads it. Nothing is written on failure.
bool SplitHostPort(const std::string& text, int lowestPort, std::string* host, uint16_t* port);

// What a message about a port another program holds ends with: the option that would pick a
// free one ("; another program holds the port: --port 0 picks a free one").
std::string PortInUseHint(const std::string& freePortOption);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_HOST_PORT_H_
