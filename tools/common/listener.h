// Bound IPv4 sockets for the tools' servers, on both platforms (listener.cc, with the sockets
// of listener_posix.cc and listener_win32.cc): TCP listeners and UDP receivers, and the connections
// a listener takes.
#ifndef ZAMU_TOOLS_COMMON_LISTENER_H_
#define ZAMU_TOOLS_COMMON_LISTENER_H_

#include <cstdint>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

enum class SocketType { kStream, kDatagram };

// How the socket is to behave. Every socket here is the process's own: close-on-exec, or not
// inherited on Windows.
enum class SocketMode { kBlocking, kNonBlocking };

// How a failure is told: the message's first word (by default "tcp" or "udp"), the option that
// would pick a free port (named when another program holds the port), and where to note that
// the port was taken.
struct BindReport {
  const char* label = nullptr;
  const char* freePort = nullptr;
  bool* portInUse = nullptr;
};

// A socket of `type` bound to the numeric IPv4 `address` and *port: kStream listens with a full
// backlog (so that a client with a very short time-out finds room at once), kDatagram gets a
// large receive buffer (a tracker does not resend). On POSIX a listener takes SO_REUSEADDR; on
// Windows every port is bound exclusively (SO_EXCLUSIVEADDRUSE), since Windows' SO_REUSEADDR
// would let another program take over a port in use. *port becomes the bound port (the one the
// system chose for port 0). Invalid, with *error "tcp ADDR:PORT: reason" (or "udp ...", or the
// report's label), on failure.
Socket BindSocket(SocketType type, const std::string& address, uint16_t* port, SocketMode mode,
                  std::string* error, const BindReport& report = {});

// The next connection waiting on `listener`, non-blocking and the process's own, its peer in
// *peer. Invalid, with the code in *error (see ClassifyAcceptError), when none was taken.
Socket AcceptConnection(SocketHandle listener, Ipv4Endpoint* peer, int* error);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_LISTENER_H_
