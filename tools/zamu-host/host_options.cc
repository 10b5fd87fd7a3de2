/*
 * Turns the program's arguments into a HostOptions by registering handlers in a local option table
 * and then letting the table's Parse call them. The handlers check their text with the small
 * parsers at the top, write straight into the caller's struct, and note each mode-specific option
 * in one of two local lists. Only after the parse do those lists decide between run mode and
 * console mode, or give the conflict error, so options may come in mixed order. The help text is
 * built separately, from fixed text with this build's terminal keys put in the middle.
 */
#include "tools/zamu-host/host_options.h"

#include <charconv>
#include <cmath>

#include "tools/common/host_port.h"
#include "tools/common/option_table.h"
#include "tools/zamu-host/line_source.h"

namespace zamu {
namespace {

// Accepts a whole decimal number and nothing around it: from_chars skips no leading blanks and
// takes no plus sign, and `stop == end` refuses trailing text, so "12x" fails although 12 was
// read. A number too big for int64_t comes back as an error code. *count may have been written
// even when the answer is false ("0" stores 0), which is why the caller passes a local.
bool ParseCount(const std::string& text, int64_t* count) {
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, *count);
  return code == std::errc() && stop == end && *count >= 1;
}

// Longer runs would overflow the clock's time points.
constexpr double kMaxSeconds = 1e9;

// Fractions and exponents are accepted, so "0.5" and "1e3" both work. from_chars also reads "inf"
// and "nan"; the range test refuses them, since infinity is above kMaxSeconds and a NaN fails each
// comparison. As in ParseCount, *seconds may be changed on failure.
bool ParseSeconds(const std::string& text, double* seconds) {
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, *seconds);
  return code == std::errc() && stop == end && *seconds > 0 && *seconds <= kMaxSeconds;
}

}  // namespace

// The split host and port are thrown away; only whether the text splits matters. The 1 is the
// lowest port accepted, because port 0 can't be connected to.
bool IsHostPort(const std::string& address) {
  std::string host;
  uint16_t port = 0;
  return SplitHostPort(address, 1, &host, &port);
}

bool ParseViewAddress(const std::string& text, ViewAddress* address) {
  // The last colon is the separator, because a bracketed IPv6 address has colons of its own:
  // "[::1]:9000" splits into "[::1]" and "9000".
  size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
  std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
  // The brackets only keep the address apart from the port, so they are dropped before the host is
  // stored. The size test keeps a lone "[" from matching as both ends.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  uint16_t number = 0;
  // The empty test comes after the brackets are gone, so it refuses "[]:9000" as well as ":9000".
  // Here the lowest port is 0, which asks for a free one.
  if (host.empty() || !ParsePort(port, 0, &number)) return false;
  address->host = host;
  address->port = number;
  return true;
}

// *options is reset first, so nothing from an earlier call remains. On failure it may hold the
// options handled before the bad one, so it is meaningful only when the answer is true.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions* options,
                      std::string* error) {
  *options = HostOptions();
  // Both lists keep command-line order, and their first entries are what the conflict message
  // names.
  std::vector<std::string> runOnly;      // run-mode options given, for the conflict message
  std::vector<std::string> consoleOnly;  // console-mode options given
  OptionTable table;
  table.DoubleDashEndsOptions();  // after "--" every argument is an address
  table.UnknownText([](const std::string& arg) { return "unknown option '" + arg + "'"; });
  // Help and the version win over whatever follows.
  for (const char* help : {"--help", "-h"}) {
    table.Stop(help, [options] { options->mode = HostMode::kHelp; });
  }
  table.Stop("--version", [options] { options->mode = HostMode::kVersion; });
  // An empty path is refused because an empty xtraPath already means the default location. The
  // option is noted in neither list, since it goes with both modes.
  table.Value("--xtra", [options](const std::string& path, std::string* error) {
    if (!path.empty()) {
      options->xtraPath = path;
      return true;
    }
    *error = "--xtra needs a path";
    return false;
  });

  // Run mode.
  table.Positionals([&](const std::string& arg, const std::string& before, std::string* error) {
    if (!IsHostPort(arg)) {
      *error = "'" + arg + "' is not an address of the form HOST:PORT (port 1 to 65535)";
      // Catches a page address written with a space: in "--view 9000" the word 9000 is no
      // HOST:PORT, but ParseViewAddress reads it, so the message adds the hint "--view=9000".
      // `page` is only a scratch result.
      ViewAddress page;
      if (before == "--view" && ParseViewAddress(arg, &page)) {
        *error += "; the page's own address goes with an equals sign: --view=" + arg;
      }
      return false;
    }
    options->addresses.push_back(arg);
    // This wording is for the conflict message: "an address is for run mode and can't be combined
    // with --console (console mode)".
    runOnly.push_back("an address");
    return true;
  });
  // Plain switches that differ only in name and target. The pointers lead into the caller's
  // *options, so they stay valid while the table is parsed.
  const std::pair<const char*, bool*> runFlags[] = {
      {"--json", &options->json},
      {"--changes", &options->changes},
      {"--reconnect", &options->reconnect},
  };
  for (const auto& [name, flag] : runFlags) {
    // The name and the pointer are copied into the lambda, because the loop's bindings are gone by
    // the time Parse calls it. runOnly can be held by reference, as it lives until this function
    // returns.
    table.Flag(name, [&runOnly, name = name, flag = flag] {
      *flag = true;
      runOnly.push_back(name);
    });
  }
  table.Value("--count", [&](const std::string& text, std::string* error) {
    int64_t count = 0;
    if (!ParseCount(text, &count)) {
      *error = "--count needs a whole number of events, at least 1, not '" + text + "'";
      return false;
    }
    // The option is set only after the check, so a HostOptions without a count keeps an empty
    // optional, which is different from a count of zero.
    options->count = count;
    runOnly.push_back("--count");
    return true;
  });
  table.Value("--duration", [&](const std::string& text, std::string* error) {
    double seconds = 0;
    if (!ParseSeconds(text, &seconds)) {
      *error = "--duration needs a number of seconds above 0 up to 1000000000, not '" + text + "'";
      return false;
    }
    options->duration = seconds;
    runOnly.push_back("--duration");
    return true;
  });
  // The page's own address only as "--view=ADDR": every word after --view stays a tracker
  // address, whatever it looks like.
  table.OptionalValue("--view", [&](const std::optional<std::string>& text, std::string* error) {
    ViewAddress view;
    if (text && !ParseViewAddress(*text, &view)) {
      *error = "--view=ADDR needs PORT or ADDR:PORT (port 0 to 65535), not '" + *text + "'";
      return false;
    }
    options->view = view;
    runOnly.push_back("--view");
    return true;
  });

  // Console mode.
  table.Flag("--console", [&] {
    options->console = true;
    consoleOnly.push_back("--console");
  });
  table.Value("--script", [&](const std::string& file, std::string* error) {
    // A non-empty scriptFile can serve as the "already given" mark because the next check refuses
    // an empty name.
    if (!options->scriptFile.empty()) {
      *error = "--script can be given only once";
      return false;
    }
    if (file.empty()) {
      *error = "--script needs a file name";
      return false;
    }
    options->scriptFile = file;
    consoleOnly.push_back("--script");
    return true;
  });
  // Statements are collected in the order given and not examined here; syntax errors show up only
  // when the console runs them.
  table.Value("-e", [&](const std::string& statement, std::string*) {
    options->statements.push_back(statement);
    consoleOnly.push_back("-e");
    return true;
  });

  // The handlers run inside this call, while the lists they refer to are still alive.
  if (!table.Parse(args, nullptr, error)) return false;
  // The mode was reset to kRun, and up to here only the help and version handlers change it.
  // Returning before the conflict check lets "--json --console --help" still show the help.
  if (options->mode != HostMode::kRun) return true;  // --help or --version
  if (!consoleOnly.empty() && !runOnly.empty()) {
    *error = runOnly.front() + " is for run mode and can't be combined with " +
             consoleOnly.front() + " (console mode)";
    return false;
  }
  // Without a console option the mode is run mode, even when nothing at all was given; the address
  // list is then empty, which selects the built-in tracker.
  options->mode = consoleOnly.empty() ? HostMode::kRun : HostMode::kConsole;
  return true;
}

// Joins two literal blocks around the lines that depend on the terminal. A new option needs its
// text here as well as its handler in ParseHostOptions, since nothing derives one from the other.
std::string HostHelpText() {
  // The console's keys differ per build (libedit, a plain terminal, the Windows console).
  const console::TerminalKeys keys = console::KeysOfTerminal();
  std::string text =
      R"(zamu-host: the host stand-in as a program. Loads the Zamu xtra, makes a VEV object
and plays the authoring host for it: idle notifications, script handlers, the message window.

Run mode: stream tracker events
  zamu-host [options] [HOST:PORT ...]
    Makes one object (the message table's new), sets ScriptObject to a printing script object
    and OnData to #onData, calls Open for every address, then reactor_run, and sends about 1000
    idle notifications a second. Each delivered event is printed as one line. Without an
    address it starts the built-in synthetic tracker on a free loopback port and connects to
    it. Ends on Ctrl-C, --duration, --count, or when every connection has ended (unless
    --reconnect); then disposes the object and prints a summary on stderr.
  --json                one JSON object per event: {"CMD":3,"CID":1,"VEV":[{"id":7,...}]}
  --count N             stop after N delivered events
  --duration SECONDS    stop after that long
  --changes             per connection, one line when a blob id appears, moves and disappears
                        ("CID 1 add 7 at 0.5532 0.6966 v DX DY", "CID 1 move 7 to ...",
                        "CID 1 del 7") besides "CID 1 open ADDR", "CID 0 failed ADDR" and
                        "CID 1 close", each after its time in seconds since the run began,
                        instead of one line per event; JSON objects with --json
  --reconnect           open an address again when its connection ends (CMD 2) or an attempt
                        fails (CMD 1), after a pause of 0.5 s doubling up to 8 s

The live page
  zamu-host --view[=[ADDR:]PORT] [HOST:PORT ...]
    Runs as run mode does and serves a page at http://ADDR:PORT/ (default 127.0.0.1:8080;
    port 0 picks a free one; the URL is printed on stderr) that shows the delivered events
    live: every blob in the unit square with its id, velocity and trail, one colour per
    connection, and a panel of connections, event counts, failures and closes. The page's
    address comes only after an equals sign (--view=9000); every word after --view is a
    tracker address. Event lines are printed only with --json. The page stays up when every
    connection has ended; it ends on Ctrl-C, --duration or --count. Up to 16 tabs may watch
    at once; a tab that falls behind loses frames and never slows the delivery. Only requests
    whose Host is the page's address or a loopback name (localhost, 127.0.0.1, [::1]) are
    answered.

Console mode: try the object as a script would
  zamu-host --console            statements from the terminal (or standard input)
  zamu-host --script FILE        statements from a file, one a line ("-": standard input)
  zamu-host -e STATEMENT ...     statements from the command line (repeatable)
    -e statements run first, then the file, then the terminal. Statements:
      v = new()                  make an object; v = void drops it (the last reference
                                 disposes it)
      put EXPR                   print "-- " and the value as the message window does
      v.NAME  v.NAME = EXPR  v.NAME(ARGS)
                                 read a property, write one, call a method; a non-zero answer
                                 prints "-- error: 0x800407DF NoSuchMethod"
      idle [N]                   send N idle notifications (1 by default)
      run SECONDS                send idle notifications for that long
      -- text                    a comment
    Literals: 42, -1.5, "text", #symbol, void, [1, "a"], [#key: value], [:].
    printer is the console's script object: each handler call on it prints "-- NAME: " and
    the arguments after the first. tracker is the address of the built-in synthetic tracker
    (started when first used). An error code the object answers is printed ("-- error: ...")
    and the console goes on; so it does after a statement that can't be parsed or run, which
    is reported with its line and column and, from --script or -e, makes the exit status 1.

)";
  // The std::string wrapper is needed because two C strings can't be joined with +.
  text += std::string("    On a terminal: ") + keys.editing + ".\n";
  text += std::string("    help lists the statements and the object's members; quit or ") +
          keys.end + " leaves;\n    Ctrl-C stops a running run or idle.\n";
  // This literal opens with a line break, which makes the blank line before the next heading.
  text += R"(
Options for both modes
  --xtra PATH           the xtra to load; default: $ZAMU_XTRA if set, else zamu.xtra beside
                        zamu-host, else ../lib/zamu/zamu.xtra from zamu-host's directory (an
                        installed tree), else the one this build made
  --help, --version     this text; the version and the commit it was built from
  --                    ends the options: every argument after it is an address

The summary says per connection how it ended: closed (CMD 2) so long after it opened and
after its last frame, or open when the run stopped. A connection that closed while its tracker
still accepts connections gets a line that points to zamu-tracker check ADDR, which says why.

Exit status: 0 success; 1 a failure (the xtra could not be loaded, no connection was ever
opened, a statement failed (but for those typed at a terminal), the host stand-in saw a
fault); 2 bad usage; 130 Ctrl-C (SIGINT) ended it, after the summary.
)";
  return text;
}

}  // namespace zamu
