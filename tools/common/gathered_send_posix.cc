/*
 * Hands several buffers to the kernel in one sendmsg, so they go out in order without first being
 * copied together.
 */
#include <sys/socket.h>
#include <sys/uio.h>

#include "tools/common/gathered_send.h"

namespace zamu {

ptrdiff_t SendGathered(SocketHandle socket, const SendPart* parts, int count) {
  constexpr int kMost = 64;
  iovec vectors[kMost];
  // Parts past the limit are left out, and the returned byte count does not include them.
  if (count > kMost) count = kMost;
  for (int i = 0; i < count; ++i) vectors[i] = {const_cast<char*>(parts[i].data), parts[i].size};
  msghdr message{};
  message.msg_iov = vectors;
  message.msg_iovlen = static_cast<size_t>(count);
  return ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void SetSendBuffer(SocketHandle socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

}  // namespace zamu
