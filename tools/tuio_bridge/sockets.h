// Non-blocking IPv4 sockets for the bridge: listeners and UDP receivers, bound with their port.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_SOCKETS_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_SOCKETS_H_

#include <cstdint>
#include <string>

#include "tools/zamu-tracker/unique_fd.h"

namespace zamu {

// A bound socket of `type` (SOCK_STREAM listening, or SOCK_DGRAM); *port is the bound port
// (the one the system chose for port 0). Invalid, with *error, on failure; a port another
// program holds is named so, with `freePort`, the option that would pick a free one.
UniqueFd BindSocket(int type, const std::string& address, uint16_t* port, const char* freePort,
                    std::string* error);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_SOCKETS_H_
