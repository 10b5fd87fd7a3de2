// Stream sends of several buffers in one call, and the size of a socket's send buffer, each
// platform's way (gathered_send_posix.cc: sendmsg; gathered_send_win32.cc: WSASend).
#ifndef ZAMU_TOOLS_COMMON_GATHERED_SEND_H_
#define ZAMU_TOOLS_COMMON_GATHERED_SEND_H_

#include <cstddef>

#include "tools/common/socket.h"

namespace zamu {

struct SendPart {
  const char* data;
  size_t size;
};

// Sends what the socket takes of `parts`, in order, without blocking and without SIGPIPE: the
// bytes taken, or -1 with LastSocketError(). At most 64 parts.
ptrdiff_t SendGathered(SocketHandle socket, const SendPart* parts, int count);

// The system's send buffer of the socket, in bytes.
void SetSendBuffer(SocketHandle socket, int bytes);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_GATHERED_SEND_H_
