// BindSocket's checks and messages, the same on every platform; the socket itself is each
// platform's (bound_socket.h).
#include "tools/common/listener.h"

#include <string>

#include "tools/common/bound_socket.h"
#include "tools/common/host_port.h"

namespace zamu {

Socket BindSocket(SocketType type, const std::string& address, uint16_t* port, SocketMode mode,
                  std::string* error, const BindReport& report) {
  const bool stream = type == SocketType::kStream;
  const char* label = report.label != nullptr ? report.label : stream ? "tcp" : "udp";
  const std::string where = std::string(label) + " " + address + ":" + std::to_string(*port) + ": ";
  // Cleared ahead of the checks, so a start-up or address failure does not leave an earlier call's
  // true behind.
  if (report.portInUse != nullptr) *report.portInUse = false;
  if (!StartSockets(error)) return Socket();
  Ipv4Endpoint at;
  if (!ParseIpv4(address, &at.address)) {
    *error = where + "not an IPv4 address";
    return Socket();
  }
  at.port = *port;
  int failure = 0;
  // `at` carries the requested endpoint in and the bound one out. On failure *port keeps the
  // caller's value, because it is assigned after the validity check.
  Socket socket = OpenBoundSocket(type, mode, &at, &failure);
  if (!socket.valid()) {
    const bool inUse = ClassifySocketError(failure) == SocketError::kAddressInUse;
    *error = where + SocketErrorText(failure);
    if (report.portInUse != nullptr) *report.portInUse = inUse;
    if (inUse && report.freePort != nullptr) *error += PortInUseHint(report.freePort);
    return Socket();
  }
  *port = at.port;
  return socket;
}

}  // namespace zamu
