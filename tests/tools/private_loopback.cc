/*
 * Moves the caller into a new network namespace with unshare, then sets the loopback interface's
 * up flag there through ioctl. Success is remembered, so later calls return at once.
 */
#include "tests/tools/private_loopback.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zamu {
namespace {

// A new namespace's loopback is down; up, it has 127.0.0.1 and ::1.
bool LoopbackUp(std::string* why) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The flags are read first so that setting IFF_UP keeps the others.
  bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (!up) *why = std::string("cannot bring up the private loopback: ") + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return up;
}

}  // namespace

bool EnterPrivateLoopback(std::string* why) {
  static bool entered = false;
  if (entered) return true;
  if (::unshare(CLONE_NEWNET) != 0) {
    // Saved because the second unshare overwrites errno, and the message gives both reasons.
    const int asRoot = errno;
    // A new user namespace gives the caller the capability that CLONE_NEWNET needs.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      *why = std::string("no private network namespace for the default ports (unshare: ") +
             std::strerror(asRoot) + "; as a user: " + std::strerror(errno) +
             "): run the tests as root, or allow unprivileged user namespaces";
      return false;
    }
  }
  entered = LoopbackUp(why);
  return entered;
}

}  // namespace zamu
