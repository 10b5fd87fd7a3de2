/*
 * Accepts clients and moves bytes over their non-blocking sockets, with each wait also watching
 * the stop bell. Send writes until the socket is full and then sleeps in Poll, which passes client
 * input to DrainInput; that is how a departed client is noticed while there is nothing to write.
 */
#include "tools/synthetic_tracker/stream_socket.h"

#include "tools/common/accept_error.h"
#include "tools/common/listener.h"

namespace zamu {

Socket AcceptClient(const Socket& listener, const StopBell& bell, std::string* peerText,
                    std::string* shortage, bool* stopped) {
  PollEntry entries[2] = {{bell.watched(), kPollIn, 0}, {listener.get(), kPollIn, 0}};
  if (PollSockets(entries, 2, -1) < 0 || entries[0].revents != 0) {
    *stopped = true;
    return Socket();
  }
  *stopped = false;
  Ipv4Endpoint peer;
  int error = 0;
  Socket socket = AcceptConnection(listener.get(), &peer, &error);
  if (!socket.valid()) {
    // Out of descriptors or memory: back off a little instead of spinning on the listener.
    if (ClassifyAcceptError(error) == AcceptError::kOutOfResources) {
      *shortage = SocketErrorText(error);
      // Waits on the bell alone: the connection still pending would keep the listener readable and
      // end the pause at once.
      PollEntry bellOnly = {bell.watched(), kPollIn, 0};
      PollSockets(&bellOnly, 1, 100);
    }
    return Socket();
  }
  SetNoDelay(socket.get());
  *peerText = EndpointText(peer);
  return socket;
}

bool ClientLink::Send(const char* data, size_t size) {
  while (size > 0) {
    const ptrdiff_t n = SendSome(socket_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // A write that takes 0 bytes counts as a failure, so the loop cannot spin without progress.
    const SocketError error = n < 0 ? ClassifySocketError(LastSocketError()) : SocketError::kOther;
    if (error == SocketError::kWouldBlock) {
      // True may only mean that input was dropped, not that there is room; the next write attempt
      // finds out.
      if (!Poll(true, nullptr)) return false;
    } else if (error != SocketError::kInterrupted) {
      return false;
    }
  }
  return true;
}

void ClientLink::Finish() {
  ShutdownSend(socket_);
  DrainInput();
}

bool ClientLink::DrainInput() {
  char scratch[512];
  for (;;) {
    const ptrdiff_t n = ReceiveSome(socket_, scratch, sizeof scratch);
    if (n > 0) continue;
    if (n == 0) return false;
    const SocketError error = ClassifySocketError(LastSocketError());
    if (error == SocketError::kInterrupted) continue;
    // Would-block means that all input so far is read and the client is still there. This relies
    // on a non-blocking socket, as a blocking one would hang here.
    return error == SocketError::kWouldBlock;
  }
}

}  // namespace zamu
