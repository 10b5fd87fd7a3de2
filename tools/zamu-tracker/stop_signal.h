// Turns the stop requests of each platform into a handle that turns readable, so that every
// wait of the program can end on Ctrl-C without work in a signal handler: SIGINT and SIGTERM
// on POSIX (where SIGPIPE is ignored too), the console's Ctrl-C, Ctrl-Break and close on
// Windows (stop_signal_posix.cc, stop_signal_win32.cc).
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_

#include <string>

#include "tools/common/socket.h"

namespace zamu {

// Call once, before any other thread starts.
bool InstallStopSignals(std::string* error);

// Readable once a stop has arrived; stays readable. A socket on Windows, where only sockets
// can be waited on together with sockets.
SocketHandle StopSignalHandle();

// Returns when a stop arrives or after `seconds` (0: no limit).
void WaitForStop(double seconds);

// The exit status after the command's own: 130 (128 + SIGINT, as shells expect) when Ctrl-C
// (on Windows also Ctrl-Break) stopped it, otherwise `status` (SIGTERM, or the console window
// closing, is a stop asked for, not an interruption).
int ExitStatusAfterStop(int status);

class StopBell;
namespace stop_signal_internal {
// Between stop_signal.cc and each platform's file: the bell the handlers raise, and the
// handlers themselves.
StopBell& Bell();
bool InstallHandlers(std::string* error);
}  // namespace stop_signal_internal

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_
