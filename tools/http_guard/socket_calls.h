// The socket calls of a page's server, one room per platform (socket_calls_posix.cc,
// socket_calls_win32.cc): waits and transfers that ride out interrupted calls and never raise
// SIGPIPE, deadlines and buffers, a listener that keeps a second server off its port, shutting
// and closing, a socket's names, numeric addresses and the errors of socket calls.
#ifndef ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_
#define ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zamu {
namespace http_guard {
namespace sockets {

enum class Readiness { kReadable, kWritable };

// True when the socket became `readiness` (or has an error or hang-up, which the next call
// reports) within `timeout`.
bool Wait(socket_t sock, Readiness readiness, std::chrono::milliseconds timeout);

// recv and send as the library's streams use them: the count, 0 at the peer's end, -1 on an error.
ssize_t Receive(socket_t sock, char* data, size_t size);
ssize_t Send(socket_t sock, const char* data, size_t size);
// Sends what the socket's buffer takes at once, without waiting; for a last word before closing.
void SendWithoutWaiting(socket_t sock, const char* data, size_t size);

// A blocking send that waits longer than `timeout` for room fails.
void SetSendTimeout(socket_t sock, std::chrono::milliseconds timeout);
void SetSendBuffer(socket_t sock, int bytes);
// A listener's address may be taken again at once after a server ends, but never by a second
// server while this one listens.
void ListenAlone(socket_t sock);

// Shuts both directions, which ends the peer's connection and a wait on it; Close releases it.
void Shut(socket_t sock);
void Close(socket_t sock);

// The socket's own and its peer's numeric address and port; false when the socket has none.
bool LocalName(socket_t sock, std::string* ip, int* port);
bool PeerName(socket_t sock, std::string* ip, int* port);

// A numeric address in its bytes, network order; nothing for anything else.
using Address16 = std::array<uint8_t, 16>;
using Address4 = std::array<uint8_t, 4>;
std::optional<Address16> ParseIPv6(const std::string& text);
std::optional<Address4> ParseIPv4(const std::string& text);

// The error of the calling thread's last socket call, cleared, and told in words.
int LastError();
void ClearError();
bool IsAddressInUse(int error);
std::string ErrorText(int error);

}  // namespace sockets
}  // namespace http_guard
}  // namespace zamu

#endif  // ZAMU_TOOLS_HTTP_GUARD_SOCKET_CALLS_H_
