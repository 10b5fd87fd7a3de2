// The sockets under the stream server: taking a client, and one client's link. Built on the
// tools' portable sockets (tools/common/socket.h); only the link's wait is each platform's own
// (stream_socket_posix.cc: ppoll, to the nanosecond, for --drip; stream_socket_win32.cc:
// select), one of them chosen by the build.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "tools/common/socket.h"
#include "tools/common/stop_bell.h"

namespace zamu {

// Waits for a client or the bell. A client's socket comes back non-blocking and without Nagle's
// delay, its "ADDR:PORT" in *peer. Invalid when the bell rang (*stopped) or the accept failed;
// out of descriptors or memory, it rests a little instead of spinning and says why in *shortage.
Socket AcceptClient(const Socket& listener, const StopBell& bell, std::string* peer,
                    std::string* shortage, bool* stopped);

// One client's socket as its sender sees it: waits and writes end early when the bell rings or
// the client has gone.
class ClientLink {
 public:
  using Clock = std::chrono::steady_clock;
  ClientLink(const Socket& socket, const StopBell& bell)
      : socket_(socket.get()), bell_(bell.watched()) {}

  // False when the bell rings or the client goes before `when`.
  bool WaitUntil(Clock::time_point when);
  // False when the bell rings or the client goes before all bytes are written.
  bool Send(const char* data, size_t size);
  // Ends the stream after what was sent. Input still unread would make the close reset the
  // connection, which can cost the client the last bytes, so it is read first.
  void Finish();
  bool stopping() const { return stopping_; }  // a wait ended because the bell rang

 private:
  // Waits for the socket to take more (when `writable`), for input, or for the time-out (none:
  // for ever). Whatever the client sends is read and dropped, so that its end of stream is
  // noticed. False on the bell or when the client has gone.
  bool Poll(bool writable, const std::chrono::nanoseconds* timeout);
  bool DrainInput();  // false once the client has closed or failed

  SocketHandle socket_;
  SocketHandle bell_;
  bool stopping_ = false;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_
