// What a failed accept means for a server: the backlog is empty, that one connection went, or
// the process has no descriptor (or memory) left. In the last case the listener stays ready,
// so a server that tries again at once spins: it has to wait before the next accept.
#ifndef ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_
#define ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_

#include <cerrno>

namespace zamu {

enum class AcceptError { kNoneWaiting, kConnectionGone, kOutOfResources };

// `error` is accept's errno.
inline AcceptError ClassifyAcceptError(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return AcceptError::kOutOfResources;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return AcceptError::kNoneWaiting;
    default:  // ECONNABORTED, EPROTO, EPERM (a firewall), EINTR ...: the next one may do
      return AcceptError::kConnectionGone;
  }
}

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_ACCEPT_ERROR_H_
