// What a failed accept means for a server: the backlog is empty, that one connection went, or
// the process has no descriptor (or memory) left. In the last case the listener stays ready,
// so a server that tries again at once spins: it has to wait before the next accept.
#ifndef ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_
#define ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_

#include "tools/common/socket.h"

namespace zamu {

enum class AcceptError { kNoneWaiting, kConnectionGone, kOutOfResources };

// `error` is accept's error code (AcceptConnection's *error).
inline AcceptError ClassifyAcceptError(int error) {
  switch (ClassifySocketError(error)) {
    case SocketError::kOutOfResources:
      return AcceptError::kOutOfResources;
    case SocketError::kWouldBlock:
      return AcceptError::kNoneWaiting;
    default:  // ECONNABORTED, EPROTO, EPERM (a firewall), EINTR ...: the next one may do
      return AcceptError::kConnectionGone;
  }
}

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_
