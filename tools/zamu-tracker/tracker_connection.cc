/*
 * Connects to a tracker without blocking past a stop or the time-out. The name is resolved, the
 * connection started, and the wait for it shared with the stop handle; every failure comes back as
 * an invalid Socket.
 */
#include "tools/zamu-tracker/tracker_connection.h"

namespace zamu {

// Rounds up, so 0.2 ms left gives 1 and a poll doesn't wake before the deadline. A passed deadline
// gives 0, not a negative number, which a poll would take as no limit.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

Socket ConnectToTracker(const std::string& host, uint16_t port, SocketHandle stop,
                        std::string* error) {
  const std::string address = host + ":" + std::to_string(port);
  Ipv4Endpoint to;
  if (!ResolveIpv4(host, port, &to, error)) return Socket();
  int err = 0;
  Socket socket = StartConnect(to, &err);
  bool stopped = false;
  // A valid socket with a nonzero err is still connecting; with err 0 there is nothing to wait
  // for.
  if (socket.valid() && err != 0) {
    const auto deadline = std::chrono::steady_clock::now() + kTrackerConnectTimeout;
    switch (AwaitConnect(socket.get(), stop, MillisecondsUntil(deadline))) {
      case ConnectWait::kEnded:
        // The end of the wait doesn't mean success: the outcome replaces err, and 0 means
        // connected.
        err = ConnectOutcome(socket.get());
        break;
      case ConnectWait::kTimedOut:
        err = TimedOutCode();
        break;
      case ConnectWait::kStopped:
      // A failed wait is reported as a stop.
      case ConnectWait::kFailed:
        stopped = true;
        break;
    }
  }
  if (stopped) {
    *error = "cannot connect to " + address + ": stopped before the connection was made";
    return Socket();
  }
  if (err != 0) {
    *error = "cannot connect to " + address + ": " + SocketErrorText(err);
    const SocketError kind = ClassifySocketError(err);
    if (kind == SocketError::kRefused) {
      *error +=
          " (nothing listens there: start the tracker first, or for a test tracker: "
          "zamu-tracker serve --port " +
          std::to_string(port) + ")";
    } else if (kind == SocketError::kTimedOut) {
      *error += " (no answer within " + std::to_string(kTrackerConnectTimeout.count()) +
                " s: is the address right, and does a firewall let it through?)";
    }
    return Socket();
  }
  return socket;
}

}  // namespace zamu
