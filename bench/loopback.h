// Plain loopback TCP sockets for the benchmark's own senders and baseline receivers.
#ifndef ZAMU_BENCH_LOOPBACK_H_
#define ZAMU_BENCH_LOOPBACK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/common/socket.h"

namespace zamu {
namespace bench {

// A listener on 127.0.0.1 at a port the system picks, with a deep backlog. Invalid on failure.
Socket ListenLoopback(uint16_t* port);
// Waits for the next client; invalid on failure.
Socket AcceptClient(const Socket& listener);
// A blocking connection to 127.0.0.1:port; invalid on failure.
Socket ConnectLoopback(uint16_t port);

// Both ends of one TCP connection over loopback; false (and messages in *why) on failure.
bool ConnectedLoopback(Socket* client, Socket* served, const char** why);

std::string LoopbackAddress(uint16_t port);  // "127.0.0.1:PORT"

// Both ends of a local stream whose buffers hold `room` bytes each way, so that an untimed
// write of up to that much never waits for the reader.
struct SocketPair {
  explicit SocketPair(int room);
  Socket writer, reader;
};

// Writes all of `bytes` with blocking sends; false when the connection broke.
bool SendAll(int fd, const char* bytes, size_t size);
// Reads exactly `size` bytes; false when the stream ends or nothing comes for `waitMs`.
bool ReadExactly(int fd, char* into, size_t size, int waitMs);

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_LOOPBACK_H_
