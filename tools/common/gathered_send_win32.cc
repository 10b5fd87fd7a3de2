/*
 * Sends several buffers with one WSASend and sets the send buffer size through Winsock.
 */
#include <winsock2.h>

#include "tools/common/gathered_send.h"

namespace zamu {

ptrdiff_t SendGathered(SocketHandle socket, const SendPart* parts, int count) {
  constexpr int kMost = 64;
  WSABUF buffers[kMost];
  if (count > kMost) count = kMost;
  for (int i = 0; i < count; ++i) {
    buffers[i].buf = const_cast<char*>(parts[i].data);
    buffers[i].len = static_cast<ULONG>(parts[i].size);
  }
  DWORD sent = 0;
  // No flag here asks for a non-blocking send, so that depends on the socket's own mode. Without
  // an overlapped structure the call completes before returning, which is why `sent` can be read
  // at once.
  if (::WSASend(static_cast<SOCKET>(socket), buffers, static_cast<DWORD>(count), &sent, 0, nullptr,
                nullptr) != 0) {
    return -1;
  }
  return static_cast<ptrdiff_t>(sent);
}

void SetSendBuffer(SocketHandle socket, int bytes) {
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDBUF,
               reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

}  // namespace zamu
