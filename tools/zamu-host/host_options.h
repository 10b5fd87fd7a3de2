// The command line of zamu-host: run mode (addresses and how long to listen) or console mode
// (statements from the terminal, a file or -e), and the help text.
#ifndef ZAMU_TOOLS_ZAMU_HOST_HOST_OPTIONS_H_
#define ZAMU_TOOLS_ZAMU_HOST_HOST_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zamu {

enum class HostMode { kHelp, kVersion, kRun, kConsole };

// Where --view serves its page.
struct ViewAddress {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port
};

struct HostOptions {
  HostMode mode = HostMode::kRun;
  std::string xtraPath;  // empty: the default location

  // Run mode.
  std::vector<std::string> addresses;  // HOST:PORT each; none: the built-in tracker
  bool json = false;
  std::optional<int64_t> count;    // stop after this many delivered events
  std::optional<double> duration;  // stop after this many seconds
  bool reconnect = false;
  bool changes = false;             // blob changes (add, move, del) instead of one line per event
  std::optional<ViewAddress> view;  // --view: serve the live page

  // Console mode, in the order they run: -e statements, the script file, then the terminal.
  std::vector<std::string> statements;
  std::string scriptFile;  // "-": standard input
  bool console = false;
};

// Parses the arguments after the program name. False, with a message for the user in *error,
// when they make no valid command line.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error);

// True for "HOST:PORT" with a non-empty host and a port from 1 to 65535.
bool IsHostPort(const std::string& address);

// Reads --view's value: "PORT" or "ADDR:PORT" (an IPv6 ADDR in brackets), port 0 to 65535.
bool ParseViewAddress(const std::string& text, ViewAddress* address);

// zamu-host --help: the options, and the console keys of this build's terminal.
std::string HostHelpText();

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_HOST_OPTIONS_H_
