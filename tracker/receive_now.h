// A receive that never waits, on every platform the module is built for.
#ifndef ZAMU_TRACKER_RECEIVE_NOW_H_
#define ZAMU_TRACKER_RECEIVE_NOW_H_

#include <ace/SOCK_Stream.h>

#include <cstddef>

namespace zamu {

// Takes what the socket already holds, at most `size` bytes, leaving the socket's own mode
// alone. Answers the number of bytes (> 0), 0 once the peer has closed, or -1 with errno
// EWOULDBLOCK when nothing is there yet (another error number for a failed connection).
ssize_t ReceiveNow(ACE_SOCK_Stream& stream, void* buffer, size_t size);

}  // namespace zamu

#endif  // ZAMU_TRACKER_RECEIVE_NOW_H_
