// A stop that every waiting thread sees: raised once, it stays readable, so any PollSockets
// that watches it ends at once. Raise may be called from a signal handler (POSIX: a pipe) or
// from any thread, such as the one Windows runs a console control handler on (a loopback
// datagram socket connected to itself, since WSAPoll waits on sockets only).
#ifndef ZAMU_TOOLS_COMMON_STOP_BELL_H_
#define ZAMU_TOOLS_COMMON_STOP_BELL_H_

#include <string>

#include "tools/common/socket.h"

namespace zamu {

class StopBell {
 public:
  bool Open(std::string* error);
  void Raise();
  SocketHandle watched() const { return heard_.get(); }  // readable once raised

 private:
  Socket heard_, rung_;  // the end waiters watch, and the end Raise writes to (POSIX)
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_STOP_BELL_H_
