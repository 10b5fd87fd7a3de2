// The stop bell on POSIX: a pipe, written from a signal handler as well as from a thread.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/stop_bell.h"

namespace zamu {

bool StopBell::Open(std::string* error) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  heard_.Reset(ends[0]);
  rung_.Reset(ends[1]);
  return true;
}

void StopBell::Raise() {
  const int saved = errno;  // a signal handler leaves errno as it found it
  char byte = 0;
  // Non-blocking: once the pipe holds bytes, another raise need not add one.
  while (::write(rung_.get(), &byte, 1) < 0 && errno == EINTR) {
  }
  errno = saved;
}

}  // namespace zamu
