#include <winsock2.h>

#include "tools/common/datagram.h"

namespace zamu {

// Winsock has no call for many datagrams: one recv each, until none waits. A datagram larger
// than its slot fills the slot and fails with WSAEMSGSIZE; the rest of it is gone.
int ReceiveDatagrams(SocketHandle socket, char* buffer, size_t slotSize, ReceivedDatagram* out,
                     int count) {
  int n = 0;
  for (int tries = 0; tries < count; ++tries) {
    int got =
        ::recv(static_cast<SOCKET>(socket), buffer + n * slotSize, static_cast<int>(slotSize), 0);
    if (got >= 0) {
      out[n++] = {static_cast<size_t>(got), false};
      continue;
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEMSGSIZE) {
      out[n++] = {slotSize, true};
      continue;
    }
    // WSAECONNRESET: an earlier datagram of ours met a closed port (ICMP); nothing to take.
    if (error != WSAECONNRESET) break;  // WSAEWOULDBLOCK: all taken
  }
  return n;
}

}  // namespace zamu
