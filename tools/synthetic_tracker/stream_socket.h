// The sockets under the stream server, each platform's way (stream_socket_posix.cc and
// stream_socket_win32.cc, one of them chosen by the build): a listener, a stop signal that every
// waiting thread sees, and one client's link. The server's pacing and bookkeeping stay portable.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace zamu {

// Owns one socket (a descriptor, or a Windows SOCKET) and closes it when it goes.
class StreamSocket {
 public:
  StreamSocket() = default;
  explicit StreamSocket(intptr_t handle) : handle_(handle) {}
  ~StreamSocket() { Reset(); }
  StreamSocket(StreamSocket&& other) noexcept : handle_(other.Release()) {}
  StreamSocket& operator=(StreamSocket&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  StreamSocket(const StreamSocket&) = delete;
  StreamSocket& operator=(const StreamSocket&) = delete;

  intptr_t get() const { return handle_; }
  bool valid() const { return handle_ != -1; }
  void Reset();

 private:
  intptr_t Release() {
    intptr_t handle = handle_;
    handle_ = -1;
    return handle;
  }
  intptr_t handle_ = -1;
};

// Raised once; from then on every wait below that is given it ends at once.
class StopBell {
 public:
  bool Open(std::string* error);
  void Raise();
  intptr_t watched() const { return heard_.get(); }  // readable once raised

 private:
  StreamSocket heard_, rung_;  // the end waiters watch, and the end Raise writes to
};

// A blocking TCP listener on the numeric IPv4 `address` and *port (the bound port on return).
// Invalid, with *error "bind ADDR:PORT: reason" and *portInUse set, on failure.
StreamSocket ListenOn(const std::string& address, uint16_t* port, std::string* error,
                      bool* portInUse);

// Waits for a client or the bell. A client's socket comes back non-blocking and without Nagle's
// delay, its "ADDR:PORT" in *peer. Invalid when the bell rang (*stopped) or the accept failed;
// out of descriptors or memory, it rests a little instead of spinning and says why in *shortage.
StreamSocket AcceptClient(const StreamSocket& listener, const StopBell& bell, std::string* peer,
                          std::string* shortage, bool* stopped);

// One client's socket as its sender sees it: waits and writes end early when the bell rings or
// the client has gone.
class ClientLink {
 public:
  using Clock = std::chrono::steady_clock;
  ClientLink(const StreamSocket& socket, const StopBell& bell)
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

  intptr_t socket_;
  intptr_t bell_;
  bool stopping_ = false;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SOCKET_H_
