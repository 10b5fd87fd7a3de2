/*
 * Asks a POSIX system for the tracker's platform needs: IPv4 addresses from a walk over the
 * interface list, token bytes from getrandom, and isatty for the terminal check.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/touch_tracker/touch_system.h"

namespace zamu {
namespace touch {

std::vector<std::string> MachineAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // An interface without an address has a null ifa_addr, so that is tested before the family is
    // read.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) out.push_back(text);
  }
  ::freeifaddrs(list);
  return out;
}

// getrandom may hand over fewer bytes than asked or be interrupted by a signal, so the loop asks
// for the rest.
bool SystemRandomBytes(unsigned char* bytes, size_t size, std::string* error) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::getrandom(bytes + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::strerror(errno);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool PrepareOutputForQrCode() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace touch
}  // namespace zamu
