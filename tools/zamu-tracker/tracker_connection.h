// A client connection to a tracker, for the commands that read one (record, check): resolves
// HOST, connects with a time-out and gives up early when the stop handle turns readable.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_CONNECTION_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_CONNECTION_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

inline constexpr std::chrono::seconds kTrackerConnectTimeout{5};

// A connected, non-blocking socket, or an invalid one with the reason in *error.
Socket ConnectToTracker(const std::string& host, uint16_t port, SocketHandle stop,
                        std::string* error);

// Milliseconds until `deadline` for a poll, 0 when it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_CONNECTION_H_
