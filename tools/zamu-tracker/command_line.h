// The command line of zamu-tracker: its commands, their options and the help text.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "tools/synthetic_tracker/synthetic_tracker.h"
#include "tools/touch_tracker/touch_tracker.h"
#include "tools/tracker_relay/tracker_relay.h"
#include "tools/tuio_bridge/tuio_bridge.h"
#include "tools/zamu-tracker/check_commands.h"
#include "tools/zamu-tracker/recorder.h"

namespace zamu {

enum class Command {
  kHelp,
  kVersion,
  kServe,
  kRecord,
  kReplay,
  kTuio,
  kRelay,
  kTouch,
  kCheck,
  kDump
};

struct ServeArgs {
  SyntheticTrackerOptions tracker;
  double seconds = 0;    // 0: until stopped
  bool verbose = false;  // a stderr line per client and per fault sent
};

struct ReplayArgs {
  std::string file;
  std::string bindAddress = "127.0.0.1";
  uint16_t port = 0;
  double speed = 1;
  bool loop = false;
  double seconds = 0;  // 0: until stopped
  bool verbose = false;
};

struct CommandLine {
  Command command = Command::kHelp;
  std::string helpFor;  // the command whose help was asked for or whose arguments failed
  ServeArgs serve;
  RecordOptions record;
  ReplayArgs replay;
  TuioBridgeOptions tuio;
  RelayOptions relay;
  TouchTrackerOptions touch;
  CheckArgs check;
  DumpArgs dump;
};

// Parses the arguments that follow the program name. False, with a message for the user in
// *error, when they make no valid command.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The whole help, or with a command's name only that command's part.
std::string HelpText(const std::string& command = "");

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_
