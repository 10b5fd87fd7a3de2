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

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_STOP_SIGNAL_H_
