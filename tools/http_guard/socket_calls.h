// The socket calls of a page's server that tools/common/socket.h does not have: the send
// time-out and buffer, a listener that keeps a second server off its port, shutting both
// directions and clearing the last error, one room per platform (socket_calls_posix.cc,
// socket_calls_win32.cc); a socket's names and IPv6 addresses, the same on both
// (socket_names.cc).
#ifndef ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_
#define ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/common/socket.h"

namespace zamu {
namespace http_guard {
namespace sockets {

// A blocking send that waits longer than `timeout` for room fails.
void SetSendTimeout(SocketHandle sock, std::chrono::milliseconds timeout);
void SetSendBuffer(SocketHandle sock, int bytes);
// A listener's address may be taken again at once after a server ends, but never by a second
// server while this one listens.
void ListenAlone(SocketHandle sock);

// Shuts both directions: the peer's connection ends, and a wait on it (on Linux) with it.
void Shut(SocketHandle sock);

// The socket's own and its peer's numeric address and port; false when the socket has none.
bool LocalName(SocketHandle sock, std::string* ip, int* port);
bool PeerName(SocketHandle sock, std::string* ip, int* port);

// A numeric IPv6 address in its 16 bytes, network order; nothing for anything else.
using Address16 = std::array<uint8_t, 16>;
std::optional<Address16> ParseIPv6(const std::string& text);

// Sets LastSocketError() to 0, so that a failure that was not a socket call's can be told.
void ClearSocketError();

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu

#endif  // ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_
