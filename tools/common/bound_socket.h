// What BindSocket (listener.cc) leaves to each platform (listener_posix.cc, listener_win32.cc):
// making the socket and binding it with the platform's options.
#ifndef ZAMU_TOOLS_COMMON_BOUND_SOCKET_H_
#define ZAMU_TOOLS_COMMON_BOUND_SOCKET_H_

#include "tools/common/listener.h"
#include "tools/common/socket.h"

namespace zamu {

// A socket of `type` bound to *at (kStream listening, kDatagram with its large receive
// buffer), in `mode`; *at becomes the bound address. Invalid, with the socket error in
// *failure, when any step failed.
Socket OpenBoundSocket(SocketType type, SocketMode mode, Ipv4Endpoint* at, int* failure);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_BOUND_SOCKET_H_
