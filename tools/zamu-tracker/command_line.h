// The command line of zamu-tracker: its commands, their options and the help text.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/socket.h"
#include "tools/synthetic_tracker/synthetic_tracker.h"
#include "tools/zamu-tracker/check_commands.h"
#include "tools/zamu-tracker/recorder.h"

namespace zamu {

// The built-in commands, and kTable for one of a command table (bridge_commands.h).
enum class Command { kHelp, kVersion, kServe, kRecord, kReplay, kCheck, kDump, kTable };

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

// A command of a table, parsed: runs it until it ends or `stop` turns readable, and answers
// the exit status.
using CommandRun = std::function<int(SocketHandle stop)>;

// A command's part of the help, and for a command of a table how its arguments become a run.
struct CommandSpec {
  const char* name;
  const char* usage;  // its lines of the usage block
  const char* text;   // what it does and its options
  bool serves;        // a server: the help adds how it announces its port and stops
  // Parses the arguments after the name; false with the reason in *error. Null for the
  // built-in commands, which ParseCommandLine reads itself.
  bool (*parse)(const std::vector<std::string>& args, CommandRun* run, std::string* error);
};

struct CommandLine {
  Command command = Command::kHelp;
  std::string helpFor;  // the command whose help was asked for or whose arguments failed
  ServeArgs serve;
  RecordOptions record;
  ReplayArgs replay;
  CheckArgs check;
  DumpArgs dump;
  CommandRun run;  // kTable
};

// Parses the arguments that follow the program name. False, with a message for the user in
// *error, when they make no valid command.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The whole help, or with a command's name only that command's part.
std::string HelpText(const std::string& command = "");

// What the commands' parsers share: the longest --seconds, the port serve, replay and relay
// take unless --port says otherwise (where a script's Open("127.0.0.1:7000") finds them), and
// "HOST:PORT" with a port from 1 to 65535 (false with a message that names `command`).
inline constexpr double kMaxSeconds = 1e9;
inline constexpr int kDefaultPort = 7000;
bool ParseTrackerAddress(const std::string& command, const std::string& address, std::string* host,
                         uint16_t* port, std::string* error);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_COMMAND_LINE_H_
