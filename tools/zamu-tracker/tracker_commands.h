// zamu-tracker as a library: the whole program behind its command line, so that main is one
// call and tests run the commands in-process.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_COMMANDS_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_COMMANDS_H_

#include <string>
#include <vector>

namespace zamu {

// Parses `args` (the program's name left out), runs the command with its output on stdout and
// stderr and answers the exit status: 0 success, 1 failure, 2 bad usage (said on stderr).
// Help, the version and bad usage touch nothing else; the other commands install the stop
// signals (SIGINT, SIGTERM) for the process.
int RunZamuTracker(const std::vector<std::string>& args);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_TRACKER_COMMANDS_H_
