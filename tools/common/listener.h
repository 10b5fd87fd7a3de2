// Bound IPv4 sockets for the tools' servers: TCP listeners and UDP receivers.
#ifndef ZAMU_TOOLS_COMMON_LISTENER_H_
#define ZAMU_TOOLS_COMMON_LISTENER_H_

#include <cstdint>
#include <string>

#include "tools/common/unique_fd.h"

namespace zamu {

// How the socket's descriptor is to behave: every socket here is close-on-exec.
enum class SocketMode { kBlocking, kNonBlocking };

// How a failure is told: the message's first word (by default "tcp" or "udp"), the option that
// would pick a free port (named when another program holds the port), and where to note that
// the port was taken.
struct BindReport {
  const char* label = nullptr;
  const char* freePort = nullptr;
  bool* portInUse = nullptr;
};

// A socket of `type` bound to the numeric IPv4 `address` and *port: SOCK_STREAM listens (with
// SO_REUSEADDR and a full backlog, so that a client with a very short time-out finds room at
// once), SOCK_DGRAM gets a large receive buffer (a tracker does not resend). *port becomes the
// bound port (the one the system chose for port 0). Invalid, with *error "tcp ADDR:PORT:
// reason" (or "udp ...", or the report's label), on failure.
UniqueFd BindSocket(int type, const std::string& address, uint16_t* port, SocketMode mode,
                    std::string* error, const BindReport& report = {});

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_LISTENER_H_
