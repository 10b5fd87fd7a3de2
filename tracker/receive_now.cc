#include "tracker/receive_now.h"

#include <ace/ACE.h>
#include <ace/OS_NS_errno.h>
#include <ace/OS_NS_stropts.h>
#include <ace/Time_Value.h>

#include <algorithm>

namespace zamu {

ssize_t ReceiveNow(ACE_SOCK_Stream& stream, void* buffer, size_t size) {
#if defined(ACE_WIN32)
  // No per-call flag on Windows: receive no more than is buffered. With nothing buffered, a
  // readable socket has reached its end (or failed), which a receive reports without waiting.
  u_long buffered = 0;
  if (ACE_OS::ioctl(stream.get_handle(), FIONREAD, &buffered) == -1) return -1;
  if (buffered == 0) {
    if (ACE::handle_read_ready(stream.get_handle(), &ACE_Time_Value::zero) != 1) {
      errno = EWOULDBLOCK;
      return -1;
    }
  } else {
    size = std::min(size, static_cast<size_t>(buffered));
  }
  return stream.recv(buffer, size);
#else
  // MSG_DONTWAIT keeps the socket itself in blocking mode: one system call per receive.
  ssize_t received;
  do {
    received = stream.recv(buffer, size, MSG_DONTWAIT);
  } while (received < 0 && errno == EINTR);
  return received;
#endif
}

}  // namespace zamu
