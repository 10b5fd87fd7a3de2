#include <sys/socket.h>

#include "tools/common/datagram.h"

namespace zamu {

// One recvmmsg takes what has come: a tracker's bundles cost one call each at most, and fewer
// when they queue up.
int ReceiveDatagrams(SocketHandle socket, char* buffer, size_t slotSize, ReceivedDatagram* out,
                     int count) {
  constexpr int kMost = 64;
  if (count > kMost) count = kMost;
  iovec parts[kMost];
  mmsghdr messages[kMost];
  for (int i = 0; i < count; ++i) {
    parts[i] = {buffer + i * slotSize, slotSize};
    messages[i] = {};
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  int n = ::recvmmsg(socket, messages, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
  for (int i = 0; i < n; ++i) {
    out[i].size = messages[i].msg_len;
    out[i].cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
  }
  return n < 0 ? 0 : n;
}

}  // namespace zamu
