/*
 * Turns the program's arguments into a filled CommandLine, and builds the help from the same list
 * of commands that names are looked up in. ParseCommandLine first scans for help and version
 * requests, then picks a command by its name. A built-in command has a parser here, which
 * registers its options in an OptionTable that writes straight into the argument struct, then
 * checks what is left over as positionals. A bridge command brings its own parse function, which
 * yields a run to call later. Nothing is started or printed here: the outcome is a bool, a message
 * and the filled struct.
 */
#include "tools/zamu-tracker/command_line.h"

#include <utility>

#include "tools/common/host_port.h"
#include "tools/common/option_table.h"
#include "tools/zamu-tracker/bridge_commands.h"

namespace zamu {
namespace {

// The help: an introduction, then each command's usage and text; "zamu-tracker CMD --help"
// prints that command's part alone.
const char kHelpIntro[] = R"(zamu-tracker: a blob-tracker server for testing.

Every client that connects gets its own stream of tracker frames from its first frame on:
a count byte (0 to 255), three unexamined bytes, count 24-byte blob samples (id, x, y, dx, dy,
accel; little-endian) and the four end-marker bytes 43 43 56 00 (hex).

)";

// The built-in commands; the bridge commands (bridge_commands.h) follow replay.
const CommandSpec kBuiltIn[] = {
    {"serve", R"(  zamu-tracker serve [--port P] [--bind ADDR] [--blobs N] [--fps F] [--seconds S]
                     [--fault KIND [--good-frames K]] [--drip] [-v]
)",
     R"(serve: synthetic blobs that glide over the unit square (x and y in 0..1, dx and dy in units
per second, accel their centripetal acceleration). A blob keeps its id while it lives, leaves
after 1 to 4 seconds and is replaced by a new blob with a new id a moment later.
  --port P         port to listen on (default 7000); 0 takes a free one
  --bind ADDR      IPv4 address to listen on (default 127.0.0.1, loopback only)
  --blobs N        blobs at a time, 0 to 255 (default 5)
  --fps F          frames per second, 0.001 to 10000 (default 30)
  --seconds S      stop after S seconds (default: until Ctrl-C)
  --fault KIND     send K good frames, then in place of the next frame:
      count-mismatch     the frame with its count byte one more than its samples (254 when it
                         has 255): the receiver's size check fails; good frames follow
      no-marker          8193 bytes of 0x55: no end marker within 8192 bytes; good frames
                         follow
      marker-in-samples  the frame with the end marker as the first sample's x (a sample is
                         added to an empty frame): the frame ends early and fails the size
                         check; good frames follow
      cut-off            the first half of the frame, then the connection is closed
  --good-frames K  good frames before the fault (default 3)
  --drip           write every byte on its own, spread evenly over its frame's interval
  -v, --verbose    a line on stderr for every client that connects and goes (address, frames
                   and bytes sent) and for the fault it was sent (which, at which frame and byte)
)",
     true, nullptr},
    {"record", R"(  zamu-tracker record HOST:PORT FILE [--seconds S] [--frames N]
)",
     R"(record: connects to HOST:PORT and saves the stream to FILE, each frame with its arrival time,
until the tracker closes, S seconds or N frames have passed, or Ctrl-C. Bytes that a close cuts
off are saved too, so that a replay sends exactly what came. On a terminal a line, new every
second, says how it goes (frames, bytes, frames per second).
)",
     false, nullptr},
    {"replay",
     R"(  zamu-tracker replay FILE [--port P] [--bind ADDR] [--speed X] [--loop] [--seconds S] [-v]
)",
     R"(replay: serves FILE to every client at its recorded pace, then closes the connection.
  --speed X        play X times as fast, 0.001 to 1000 (default 1)
  --loop           start over after the last frame instead of closing
  --port, --bind, --seconds, -v as for serve (zamu-tracker serve --help)
)",
     true, nullptr},
    {"check", R"(  zamu-tracker check HOST:PORT [--seconds S] [--frames N] [--json] [--samples]
)",
     R"(check: connects to HOST:PORT as the module does and cuts the stream with the module's own
framing, then says what each frame is and why the stream fails, if it does. Verdicts, each
with the frame's byte offset: good; end marker alone (skipped, no event); count N but M sample
bytes (what the bytes look like: the marker inside a sample, a short or long run of samples);
no end marker within 8192 bytes; the connection closed mid-frame. Warnings: a sample whose bytes
hold the end marker (named by sample and field), NaN or infinite values, x or y outside 0..1,
an id on two samples of a frame. Then the rate (frames and bytes per second, blobs per frame,
gaps between frames: median, p99, max; the median and p99 from a fixed histogram, within 0.5 %)
and a verdict line. After a fault the module closes the connection, and so does check (reading
up to 0.25 s more to explain the fault).
  --seconds S      listen at most S seconds (default 10)
  --frames N       stop after N good frames
  --json           one JSON object a line per frame, then the summary
  --samples        every good frame's blobs, a line each (id, x, y, dx, dy, accel), after
                   a line with the frame's number, arrival time and byte; then the summary
                   (with --json: a "samples" list in each good frame's object)
)",
     false, nullptr},
    {"dump", R"(  zamu-tracker dump FILE|- [--frames N] [--json] [--samples]
)",
     R"(dump: the same report on a recording made by record (arrival times included), or with - on
raw stream bytes from standard input (a capture made with any tool).
  --frames, --json, --samples as for check (zamu-tracker check --help)
)",
     false, nullptr},
};

// Goes once into the whole help, and into a single command's help only when its spec has serves
// set.
const char kServeNote[] =
    R"(serve, replay and relay print "listening on ADDR:PORT" on stdout once they listen, and stop
cleanly on Ctrl-C (SIGINT) or SIGTERM; on Windows on Ctrl-C, Ctrl-Break or when the console
window closes.

)";

// Closes the options part of the help in both forms HelpText builds, so a change here shows up for
// all commands.
const char kExitStatus[] =
    R"(Exit status: 0 success, 1 failure (a port in use, an unreadable file, a tracker that could not
be reached), 2 bad usage (with a message on stderr), 130 Ctrl-C (SIGINT; on Windows also
Ctrl-Break) ended it, after its summary; SIGTERM (on Windows: the console closing) stops with
the status the command had. check and dump: 0 when no fault closed
the stream, 1 when one did.
)";

// The slowest frame rate and replay speed: a thousand seconds a frame, a thousandth of the pace.
constexpr double kMinRate = 0.001;

// Values land in *serve while the options are being read, so after a false return the struct may
// be partly filled and should not be used.
bool ParseServe(const std::vector<std::string>& args, ServeArgs* serve, std::string* error) {
  SyntheticTrackerOptions& t = serve->tracker;
  t.port = kDefaultPort;
  // Records that the option was typed at all. The stored number can't tell that, since a user may
  // type the very value that is the default.
  bool goodFramesGiven = false;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &t.port));
  table.Value("--bind", NumericIpv4("--bind", &t.bindAddress));
  table.Value("--blobs", Whole("--blobs", 0, 255, &t.blobs));
  table.Value("--fps", Positive("--fps", 10000, &t.fps, kMinRate));
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &serve->seconds));
  // The second test refuses a text that parses to kNone: a user who asks for a fault must name a
  // real one, and leaving the option out is how to get none.
  table.Value("--fault", [&t](const std::string& text, std::string* error) {
    if (ParseFaultKind(text, &t.fault) && t.fault != FaultKind::kNone) return true;
    *error = "unknown fault '" + text +
             "'; the kinds are count-mismatch, no-marker, marker-in-samples, cut-off";
    return false;
  });
  // Wraps the usual whole-number parser only to note that the option was seen; the parser is built
  // and called on the spot, so range and message work as for the other numbers.
  table.Value("--good-frames", [&](const std::string& text, std::string* error) {
    goodFramesGiven = true;
    return Whole("--good-frames", 0, 1000000, &t.goodFrames)(text, error);
  });
  table.Flag("--drip", &t.drip);
  table.Flag("-v", &serve->verbose);
  table.Flag("--verbose", &serve->verbose);
  std::vector<std::string> positionals;
  // Has to come before the checks below, which look at what it gathers: the positionals, and the
  // values and flags set by the option handlers.
  if (!table.Parse(args, &positionals, error)) return false;
  if (!positionals.empty()) {
    *error = "serve takes no argument '" + positionals[0] + "'";
    return false;
  }
  // Checked after the whole line is read, so the order of the two options doesn't matter:
  // "--good-frames 2 --fault cut-off" passes, "--good-frames 2" alone fails.
  if (goodFramesGiven && t.fault == FaultKind::kNone) {
    *error = "--good-frames needs --fault";
    return false;
  }
  return true;
}

bool ParseCheck(const std::vector<std::string>& args, CheckArgs* check, std::string* error) {
  OptionTable table;
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &check->seconds));
  // The lowest value is 1 because 0 in this field means no limit, which is what leaving the option
  // out gives. The upper bound, 2 to the 62nd, still fits a signed 64-bit integer.
  table.Value("--frames", Whole("--frames", 1, 1LL << 62, &check->frames));
  table.Flag("--json", &check->json);
  table.Flag("--samples", &check->samples);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (positionals.size() != 1) {
    *error = "check needs one HOST:PORT";
    return false;
  }
  return ParseTrackerAddress("check", positionals[0], &check->host, &check->port, error);
}

// Takes "-" out of the arguments before the option table sees them, then puts it back as a
// positional, so that one count check covers both a file and standard input.
bool ParseDump(const std::vector<std::string>& args, DumpArgs* dump, std::string* error) {
  OptionTable table;
  table.Value("--frames", Whole("--frames", 1, 1LL << 62, &dump->frames));
  table.Flag("--json", &dump->json);
  table.Flag("--samples", &dump->samples);
  std::vector<std::string> positionals;
  // "-" is the one positional that looks like an option.
  std::vector<std::string> rest;
  // A flag, not a count: "dump - -" still yields a single "-".
  bool stdinGiven = false;
  for (const std::string& arg : args) {
    if (arg == "-") {
      stdinGiven = true;
    } else {
      rest.push_back(arg);
    }
  }
  if (!table.Parse(rest, &positionals, error)) return false;
  // Added after the parsed positionals, so "dump - FILE" leaves two of them and is refused by the
  // check below instead of one silently winning.
  if (stdinGiven) positionals.push_back("-");
  if (positionals.size() != 1) {
    *error = "dump needs one FILE (a recording), or - for raw bytes on standard input";
    return false;
  }
  dump->file = positionals[0];
  return true;
}

// Order matters: the first positional is the tracker's address, the second the file. The address
// is checked last, so a bad one is reported only once the options and the number of positionals
// are right.
bool ParseRecord(const std::vector<std::string>& args, RecordOptions* record, std::string* error) {
  OptionTable table;
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &record->seconds));
  table.Value("--frames", Whole("--frames", 1, 1LL << 62, &record->frames));
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (positionals.size() != 2) {
    *error = "record needs HOST:PORT and FILE";
    return false;
  }
  record->file = positionals[1];
  return ParseTrackerAddress("record", positionals[0], &record->host, &record->port, error);
}

bool ParseReplay(const std::vector<std::string>& args, ReplayArgs* replay, std::string* error) {
  // Set before parsing so that --port can overwrite it. ReplayArgs itself starts at 0, which would
  // mean any free port.
  replay->port = kDefaultPort;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &replay->port));
  table.Value("--bind", NumericIpv4("--bind", &replay->bindAddress));
  // Positive takes the upper bound before the target and the lower bound last, so this accepts
  // 0.001 to 1000.
  table.Value("--speed", Positive("--speed", 1000, &replay->speed, kMinRate));
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &replay->seconds));
  table.Flag("--loop", &replay->loop);
  table.Flag("-v", &replay->verbose);
  table.Flag("--verbose", &replay->verbose);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (positionals.size() != 1) {
    *error = "replay needs exactly one FILE";
    return false;
  }
  replay->file = positionals[0];
  return true;
}

// Every command in the help's order: the built-in ones, with the bridge commands after replay.
std::vector<const CommandSpec*> AllCommands() {
  // Holds pointers, not copies. They are used after the loops below have ended, so the specs they
  // point at must outlive this call, as the static kBuiltIn does; the bridge table has to as well.
  std::vector<const CommandSpec*> all;
  for (const CommandSpec& spec : kBuiltIn) {
    all.push_back(&spec);
    // Wrapped in std::string to compare the text; comparing two char pointers would compare
    // addresses.
    if (std::string(spec.name) == "replay") {
      for (const CommandSpec& bridge : BridgeCommands()) all.push_back(&bridge);
    }
  }
  return all;
}

// Searches built-in and bridge commands alike and answers null for an unknown name. "help" has no
// entry in kBuiltIn; ParseCommandLine handles that word itself.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec* spec : AllCommands()) {
    if (name == spec->name) return spec;
  }
  return nullptr;
}

// "serve, record, ... and dump" (or "or dump").
std::string CommandNames(const char* last) {
  std::string names;
  const std::vector<const CommandSpec*> all = AllCommands();
  for (size_t i = 0; i < all.size(); ++i) {
    // Before the last name the separator is the given word, before the others a comma: with "or",
    // three names a, b, c give "a, b or c". A single name gets no separator.
    if (i > 0) names += i + 1 == all.size() ? std::string(" ") + last + " " : ", ";
    names += all[i]->name;
  }
  return names;
}

}  // namespace

// The 1 passed to SplitHostPort is the lowest port accepted, since port 0 can't be connected to.
// On failure the message starts with the command's name, which ParseCommandLine relies on to avoid
// naming it twice.
bool ParseTrackerAddress(const std::string& command, const std::string& address, std::string* host,
                         uint16_t* port, std::string* error) {
  if (SplitHostPort(address, 1, host, port)) return true;
  *error =
      command + " needs an address HOST:PORT with a port from 1 to 65535, not '" + address + "'";
  return false;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  // Help wins wherever it is asked for; after a command's name it is that command's help.
  const bool commandNamed = !args.empty() && FindCommand(args[0]) != nullptr;
  // Runs before any command's parser, so mistakes elsewhere don't get in the way: "serve --bogus
  // --help" answers with serve's help. If the first argument is no known command, helpFor stays
  // empty and the whole help is meant.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      out->command = Command::kHelp;
      if (commandNamed) out->helpFor = args[0];
      return true;
    }
    if (arg == "--version") {
      out->command = Command::kVersion;
      return true;
    }
  }
  // Must precede the lines below, which read args[0] and step past the first element.
  if (args.empty()) {
    *error = "no command given";
    return false;
  }
  const std::string& command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // Parsers write their reason here, so the prefix is added in one place at the end. For serve,
  // "--good-frames needs --fault" becomes "serve: --good-frames needs --fault", while "serve takes
  // no argument 'x'" is kept as it is.
  std::string detail;
  bool ok;
  const CommandSpec* spec = FindCommand(command);
  if (command == "help") {
    out->command = Command::kHelp;
    // "help" alone passes with helpFor empty, "help serve" picks serve, and an unknown name or a
    // second word is an error that lists the valid names.
    if (rest.size() == 1 && FindCommand(rest[0]) != nullptr) {
      out->helpFor = rest[0];
    } else if (!rest.empty()) {
      *error = "help takes one command: " + CommandNames("or");
      return false;
    }
    return true;
  } else if (command == "serve") {
    out->command = Command::kServe;
    ok = ParseServe(rest, &out->serve, &detail);
  } else if (command == "record") {
    out->command = Command::kRecord;
    ok = ParseRecord(rest, &out->record, &detail);
  } else if (command == "replay") {
    out->command = Command::kReplay;
    ok = ParseReplay(rest, &out->replay, &detail);
  } else if (command == "check") {
    out->command = Command::kCheck;
    ok = ParseCheck(rest, &out->check, &detail);
  } else if (command == "dump") {
    out->command = Command::kDump;
    ok = ParseDump(rest, &out->dump, &detail);
  } else if (spec != nullptr && spec->parse != nullptr) {
    // Reached only when no built-in name matched. The parser stores a callable in out->run, which
    // the caller invokes later with its stop handle.
    out->command = Command::kTable;
    ok = spec->parse(rest, &out->run, &detail);
  } else {
    *error = "unknown command '" + command + "'; the commands are " + CommandNames("and");
    return false;
  }
  // A message that starts with the command's name already says whose it is.
  if (!ok) {
    *error = detail.rfind(command + " ", 0) == 0 ? detail : command + ": " + detail;
    // Lets the caller tell whose arguments were wrong; the earlier error returns leave it unset,
    // as no known command was being parsed there.
    out->helpFor = command;
  }
  return ok;
}

// An empty or unknown name finds no spec and falls through to the whole help, so the caller needs
// no check of its own.
std::string HelpText(const std::string& command) {
  if (const CommandSpec* help = FindCommand(command)) {
    std::string text = std::string("Usage:\n") + help->usage + "\n" + help->text + "\n";
    if (help->serves) text += kServeNote;
    return text + kExitStatus + "zamu-tracker --help lists every command.\n";
  }
  std::string text = kHelpIntro;
  text += "Usage:\n";
  // Two passes over the same list: first the usage lines together as one block, then the longer
  // texts in the same order.
  for (const CommandSpec* help : AllCommands()) text += help->usage;
  text += "  zamu-tracker --help | --version | CMD --help\n\n";
  for (const CommandSpec* help : AllCommands()) text += std::string(help->text) + "\n";
  return text + kServeNote + kExitStatus;
}

}  // namespace zamu
