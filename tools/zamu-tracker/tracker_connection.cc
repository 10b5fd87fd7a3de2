/*
 * Opens an IPv4 TCP connection without blocking in connect, so that a single poll can watch both
 * the connection and a stop descriptor until a deadline. The variable err carries the outcome
 * through each step, and its final value decides between returning the socket and composing a
 * message.
 */
#include "tools/zamu-tracker/tracker_connection.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace zamu {

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  // Rounded up, so 0.3 ms left gives 1: poll then sleeps briefly instead of reporting a time-out
  // before the deadline.
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
          .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

UniqueFd ConnectToTracker(const std::string& host, uint16_t port, int stopFd, std::string* error) {
  const std::string address = host + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    *error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return UniqueFd();
  }
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  int err = socket.valid() ? 0 : errno;
  if (socket.valid() && ::connect(socket.get(), found->ai_addr, found->ai_addrlen) != 0) {
    err = errno;
  }
  ::freeaddrinfo(found);
  if (err == EINPROGRESS) {
    auto deadline = std::chrono::steady_clock::now() + kTrackerConnectTimeout;
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {socket.get(), POLLOUT, 0}};
    int n;
    // A signal restarts the poll with only the time still left, so repeated signals cannot extend
    // the wait.
    while ((n = ::poll(fds, 2, MillisecondsUntil(deadline))) < 0 && errno == EINTR) {
    }
    socklen_t len = sizeof err;
    if (n == 0) {
      err = ETIMEDOUT;
    } else if (n < 0 || fds[0].revents != 0) {
      // The stop descriptor is tested before the connect result, so a stop wins when both are
      // ready.
      err = EINTR;
    } else if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
      err = errno;
    }
  }
  if (err != 0) {
    *error = "cannot connect to " + address + ": " + std::strerror(err);
    if (err == ECONNREFUSED) {
      *error +=
          " (nothing listens there: start the tracker first, or for a test tracker: "
          "zamu-tracker serve --port " +
          std::to_string(port) + ")";
    } else if (err == ETIMEDOUT) {
      *error += " (no answer within " + std::to_string(kTrackerConnectTimeout.count()) +
                " s: is the address right, and does a firewall let it through?)";
    }
    return UniqueFd();
  }
  return socket;
}

}  // namespace zamu
