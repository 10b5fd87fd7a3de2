// The tools' sockets on both platforms: one owner type, and the calls every tool needs around it
// (start-up, errors and their text, non-blocking and no-delay, sends and receives, waiting with
// poll). Each platform has its own file (socket_posix.cc, socket_win32.cc), chosen by the build;
// IPv4 addresses and names are the same on both (socket_address.cc). Code above them names no
// platform. On POSIX the owner holds any descriptor (a pipe, an epoll
// instance), on Windows a Winsock SOCKET.
#ifndef ZAMU_TOOLS_COMMON_SOCKET_H_
#define ZAMU_TOOLS_COMMON_SOCKET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zamu {

#if defined(_WIN32)
using SocketHandle = uintptr_t;  // a SOCKET, without winsock2.h
#else
using SocketHandle = int;  // a descriptor
#endif
// The handle of no socket (INVALID_SOCKET, or -1).
inline constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(-1);

// Closes a handle (closesocket, or close).
void CloseSocket(SocketHandle handle);

// Owns one socket (on POSIX, any descriptor) and closes it when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle handle) : handle_(handle) {}
  ~Socket() { Reset(); }
  Socket(Socket&& other) noexcept : handle_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  SocketHandle get() const { return handle_; }
  bool valid() const { return handle_ != kNoSocket; }
  SocketHandle Release() { return std::exchange(handle_, kNoSocket); }  // the caller owns it
  void Reset(SocketHandle handle = kNoSocket) {
    if (handle_ != kNoSocket) CloseSocket(handle_);
    handle_ = handle;
  }

 private:
  SocketHandle handle_ = kNoSocket;
};

// Winsock started once for the process (nothing on POSIX); every call below that makes a
// socket does it first, so a tool needs it only to report the failure early. False, with
// *error, when it would not start.
bool StartSockets(std::string* error);

// The error of the last failed socket call on this thread (errno, or WSAGetLastError()).
int LastSocketError();
// The system's text for a socket error code, without a trailing period or newline
// (strerror, or FormatMessage).
std::string SocketErrorText(int code);

// What a socket error code means to a caller, the same on both platforms.
enum class SocketError {
  kNone,            // 0
  kWouldBlock,      // try again when ready (EAGAIN, WSAEWOULDBLOCK)
  kInterrupted,     // a signal came (EINTR, WSAEINTR)
  kInProgress,      // a non-blocking connect goes on (EINPROGRESS; WSAEWOULDBLOCK from connect)
  kRefused,         // nothing listens there
  kTimedOut,        // no answer
  kAddressInUse,    // the port is taken (on Windows also WSAEACCES, an exclusive holder)
  kOutOfResources,  // no descriptor or buffer left (EMFILE, ENFILE, ENOBUFS, ENOMEM)
  kOther,
};
SocketError ClassifySocketError(int code);
// The code of a connect without an answer in time (ETIMEDOUT, WSAETIMEDOUT), for its message.
int TimedOutCode();

// Switches a socket to non-blocking (or back); false on failure.
bool SetNonBlocking(SocketHandle socket, bool on = true);
// Turns Nagle's delay off, so small frames leave at once.
void SetNoDelay(SocketHandle socket);

// send and recv for stream sockets (on POSIX, ReceiveSome reads any descriptor): the bytes
// moved (0 from ReceiveSome: the peer closed), or -1 with LastSocketError(). SendSome never
// raises SIGPIPE; sizes above 1 GiB move in parts.
ptrdiff_t SendSome(SocketHandle socket, const char* data, size_t size);
ptrdiff_t ReceiveSome(SocketHandle socket, char* data, size_t size);
// Ends the sending direction (shutdown SHUT_WR / SD_SEND).
void ShutdownSend(SocketHandle socket);

// poll (WSAPoll on Windows) over sockets. On POSIX an entry may be any descriptor; on Windows
// only sockets can be waited on (a StopBell is one).
enum PollEvent : short {
  kPollIn = 1,      // readable, or a listener with a connection waiting
  kPollOut = 2,     // writable, or a connect that ended (see ConnectOutcome)
  kPollError = 4,   // in revents only
  kPollHangUp = 8,  // in revents only: the peer closed
};
struct PollEntry {
  SocketHandle socket = kNoSocket;
  short events = 0;   // kPollIn | kPollOut
  short revents = 0;  // what was found
};
// Waits until an entry is ready or timeoutMs pass (-1: no limit). The number of entries ready,
// 0 at the time-out, -1 on failure (LastSocketError). A wait that a signal interrupts goes on
// for the time left.
int PollSockets(PollEntry* entries, size_t count, int timeoutMs);

// An IPv4 address and port, both in host order.
struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};
// "ADDR:PORT".
std::string EndpointText(const Ipv4Endpoint& endpoint);
// The numeric IPv4 address ("127.0.0.1") into *address; false for anything else.
bool ParseIpv4(const std::string& text, uint32_t* address);
// Looks `host` (a name or a numeric address) up for IPv4; false with *error "cannot resolve
// HOST: reason".
bool ResolveIpv4(const std::string& host, uint16_t port, Ipv4Endpoint* out, std::string* error);

// A non-blocking TCP socket whose connect to `to` has begun. *error: 0 when it connected at
// once, a code ClassifySocketError calls kInProgress while it goes on (then wait for kPollOut,
// or with AwaitConnect, and ask ConnectOutcome), any other code when it failed (the socket is
// then invalid).
Socket StartConnect(const Ipv4Endpoint& to, int* error);
// How a connect StartConnect began ended: 0 connected, or the error code (SO_ERROR).
int ConnectOutcome(SocketHandle socket);
// Waits for a connect StartConnect began to end, for `stop` (kNoSocket: none) to turn readable
// or for timeoutMs. On Windows it waits with select, which (unlike WSAPoll before Windows 10
// 2004) also sees a connect that failed.
enum class ConnectWait { kEnded, kStopped, kTimedOut, kFailed };  // kEnded: ask ConnectOutcome
ConnectWait AwaitConnect(SocketHandle socket, SocketHandle stop, int timeoutMs);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_SOCKET_H_
