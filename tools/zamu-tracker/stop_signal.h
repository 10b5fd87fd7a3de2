// Turns SIGINT and SIGTERM into a readable descriptor, so that every wait of the program can
// end on Ctrl-C without work in a signal handler. Also ignores SIGPIPE.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_

#include <string>

namespace zamu {

// Call once, before any other thread starts.
bool InstallStopSignals(std::string* error);

// Readable once a stop signal has arrived; stays readable.
int StopSignalFd();

// Returns when a stop signal arrives or after `seconds` (0: no limit).
void WaitForStop(double seconds);

// The exit status after the command's own: 130 (128 + SIGINT, as shells expect) when Ctrl-C
// stopped it, otherwise `status` (SIGTERM is a stop asked for, not an interruption).
int ExitStatusAfterStop(int status);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_
