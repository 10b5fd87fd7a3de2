// Whether a tracker's address still accepts connections: what zamu-host can learn, after a
// connection ended, about who ended it. A tracker that still accepts closed that one connection
// itself or sent a frame the module refuses; one that does not has gone away.
#ifndef ZAMU_TOOLS_ZAMU_HOST_ADDRESS_PROBE_H_
#define ZAMU_TOOLS_ZAMU_HOST_ADDRESS_PROBE_H_

#include <chrono>
#include <string>

namespace zamu {

// Connects to "HOST:PORT" (an IPv6 HOST in brackets) and closes at once; true when the connect
// succeeded within `patience`.
bool AcceptsConnections(const std::string& address, std::chrono::milliseconds patience);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_ADDRESS_PROBE_H_
