// zamu-tracker touch: its options and its part of the help, in the builds that have the touch
// tracker's library.
#include <string>
#include <vector>

#include "tools/common/host_port.h"
#include "tools/common/option_table.h"
#include "tools/touch_tracker/touch_tracker.h"
#include "tools/zamu-tracker/bridge_commands.h"

namespace zamu {
namespace {

// "[ADDR:]PORT" for the touch page.
bool ParsePageAddress(const std::string& text, TouchTrackerOptions* touch, std::string* error) {
  const size_t colon = text.rfind(':');
  std::string address = colon == std::string::npos ? touch->pageAddress : text.substr(0, colon);
  uint16_t port;
  if (!IsNumericIpv4(address) ||
      !ParsePort(colon == std::string::npos ? text : text.substr(colon + 1), 0, &port)) {
    *error =
        "--listen needs [ADDR:]PORT with a numeric IPv4 address and a port from 0 to 65535, "
        "not '" +
        text + "'";
    return false;
  }
  // Stored only once both parts have passed, so a refused text leaves *touch as it was.
  touch->pageAddress = address;
  touch->pagePort = port;
  return true;
}

bool ParseTouch(const std::vector<std::string>& args, TouchTrackerOptions* touch,
                std::string* error) {
  OptionTable table;
  // The handler captures the pointer, not a copy, so it writes into the caller's options. That is
  // sound because the table lives no longer than this call. Its own `error` parameter hides the
  // outer one.
  table.Value("--listen", [touch](const std::string& text, std::string* error) {
    return ParsePageAddress(text, touch, error);
  });
  table.Value("--port", Whole("--port", 0, 65535, &touch->port));
  table.Flag("--token", &touch->token);
  // Both spellings set the same field, so giving either or both comes to the same.
  table.Flag("-v", &touch->verbose);
  table.Flag("--verbose", &touch->verbose);
  std::vector<std::string> positionals;
  // An option that isn't given leaves its field at the value TouchTrackerOptions starts with.
  if (!table.Parse(args, &positionals, error)) return false;
  // Only the first stray argument is named: "touch a b" complains of 'a'.
  if (!positionals.empty()) {
    *error = "touch takes no argument '" + positionals[0] + "'";
    return false;
  }
  return true;
}

// Only parses; the tracker starts when *run is called. The closure holds a copy of the options,
// since the local ones are gone by then. On bad options *run is left untouched.
bool TouchCommand(const std::vector<std::string>& args, CommandRun* run, std::string* error) {
  TouchTrackerOptions touch;
  if (!ParseTouch(args, &touch, error)) return false;
  *run = [touch](SocketHandle stop) { return RunTouchTracker(touch, stop); };
  return true;
}

}  // namespace

namespace bridge_internal {

// Built on the first call and kept for the life of the process, so the reference returned stays
// valid.
const std::vector<CommandSpec>& TouchCommands() {
  static const std::vector<CommandSpec> commands = {
      {"touch", R"(  zamu-tracker touch [--listen [ADDR:]PORT] [--port P] [--token] [-v]
)",
       R"(touch: a web page that makes any phone, tablet or browser a multi-touch tracker. Every pointer
on the page (finger, pen, mouse) is a blob: id new for every touch and unique across pages, x
and y over the page (0..1, y down), dx and dy in units per second, accel the rate of change of
the speed. While anything touches, frames go out at the page's animation rate (at most 60 a
second); when the last touch lifts, one empty frame. A page that closes or loses its link takes
its touches with it; several pages feed the one stream. Prints "touch page: URL" and "frames on
ADDR:PORT" on stdout once it listens.
  --listen WHERE   where the page is served: PORT or ADDR:PORT (default 127.0.0.1:8090);
                   0.0.0.0 serves on every address of the machine. Beyond loopback, the page
                   asks for a random token, which the URL printed carries (with a QR code of
                   it); every request without it is refused (403)
  --port P         the frames' port, on loopback (default 7000); 0 takes a free one
  --token          ask for the token on loopback too
  -v, --verbose    report pages, refused requests and bad messages on stderr, totals at the end
)",
       false, TouchCommand},
  };
  return commands;
}

// Empty because this build has the command. The file for builds without it defines the same two
// functions the other way round, no commands and the name "touch", so a program links exactly one
// of the two.
const std::vector<const char*>& AbsentTouchCommands() {
  static const std::vector<const char*> none;
  return none;
}

}  // namespace bridge_internal
}  // namespace zamu
