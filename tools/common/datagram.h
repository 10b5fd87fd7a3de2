// Datagrams taken many at a time, each platform's way (datagram_posix.cc: recvmmsg;
// datagram_win32.cc: one recv each), for a UDP receiver on a readiness loop.
#ifndef ZAMU_TOOLS_COMMON_DATAGRAM_H_
#define ZAMU_TOOLS_COMMON_DATAGRAM_H_

#include <cstddef>

#include "tools/common/socket.h"

namespace zamu {

// One datagram taken: its bytes in its slot, and whether it was larger than the slot (then
// cut to the slot's size).
struct ReceivedDatagram {
  size_t size = 0;
  bool cut = false;
};

// Takes up to `count` waiting datagrams without blocking, the k-th into the slot at
// buffer + k * slotSize; answers how many (0: none waiting, or a failure that the socket's
// next readiness tells again).
int ReceiveDatagrams(SocketHandle socket, char* buffer, size_t slotSize, ReceivedDatagram* out,
                     int count);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_DATAGRAM_H_
