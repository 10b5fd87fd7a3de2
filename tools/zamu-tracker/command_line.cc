#include "tools/zamu-tracker/command_line.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "tools/common/host_port.h"
#include "tools/common/option_table.h"

namespace zamu {
namespace {

// The help: an introduction, then each command's usage and text; "zamu-tracker CMD --help"
// prints that command's part alone.
const char kHelpIntro[] = R"(zamu-tracker: a blob-tracker server for testing.

Every client that connects gets its own stream of tracker frames from its first frame on:
a count byte (0 to 255), three unexamined bytes, count 24-byte blob samples (id, x, y, dx, dy,
accel; little-endian) and the four end-marker bytes 43 43 56 00 (hex).

)";

struct CommandHelp {
  const char* name;
  const char* usage;  // its lines of the usage block
  const char* text;   // what it does and its options
};

const CommandHelp kCommandHelp[] = {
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
)"},
    {"record", R"(  zamu-tracker record HOST:PORT FILE [--seconds S] [--frames N]
)",
     R"(record: connects to HOST:PORT and saves the stream to FILE, each frame with its arrival time,
until the tracker closes, S seconds or N frames have passed, or Ctrl-C. Bytes that a close cuts
off are saved too, so that a replay sends exactly what came. On a terminal a line, new every
second, says how it goes (frames, bytes, frames per second).
)"},
    {"replay",
     R"(  zamu-tracker replay FILE [--port P] [--bind ADDR] [--speed X] [--loop] [--seconds S] [-v]
)",
     R"(replay: serves FILE to every client at its recorded pace, then closes the connection.
  --speed X        play X times as fast, 0.001 to 1000 (default 1)
  --loop           start over after the last frame instead of closing
  --port, --bind, --seconds, -v as for serve (zamu-tracker serve --help)
)"},
    {"tuio", R"(  zamu-tracker tuio [--listen [tcp:][ADDR:]PORT]... [--port P] [--bind ADDR]
                    [--profile all|2Dcur,2Dobj,2Dblb] [--timeout S] [--smooth[=M,B,D]] [-v]
)",
     R"(tuio: a bridge from TUIO 1.1 and TUIO 2.0 trackers. Takes TUIO in on each --listen port and
serves every source (a listen port, and within it each sender's source name) as frames on a TCP
port of its own, to any number of clients: the first listen port's on P, the next one's on P+1
and so on; source names found later take the ports after those. It prints each mapping as it
makes it. A frame goes out when a bundle's fseq (TUIO 2.0: alv) closes it, with every alive
entity (id: session id; x, y: position; dx, dy: velocity; accel: motion acceleration), at most
the 255 lowest ids.
  --listen WHERE   PORT or ADDR:PORT for UDP (default 127.0.0.1:3333), tcp:[ADDR:]PORT for
                   TUIO over TCP (each packet after its 4-byte big-endian length); repeatable.
                   0.0.0.0:3333 takes a tracker on another machine: on Windows the firewall
                   then asks once whether zamu-tracker.exe may be reached (allow it on
                   private networks); loopback, the default, asks nothing
  --port P         the first source's frame port (default 7000); 0: each takes a free one
  --bind ADDR      IPv4 address the frame ports listen on (default 127.0.0.1)
  --profile NAMES  what is served, in one frame: all (the default), or some of 2Dcur
                   (cursors; TUIO 2.0: ptr), 2Dobj (objects; tok), 2Dblb (blobs; bnd), with
                   commas; bundles of the others are named once on stderr
  --timeout S      a source silent for S seconds gets one empty frame (default 2)
  --smooth[=M,B,D] each source's entities through the 1€ filter, clocked by the bundles'
                   arrival (as for relay: zamu-tracker relay --help); entities whose position
                   is not a number are then dropped and counted
  -v, --verbose    report clients, senders and bad packets on stderr, and totals at the end
)"},
    {"relay",
     R"(  zamu-tracker relay HOST:PORT... [--port P] [--bind ADDR] [--smooth[=MINCUTOFF,BETA,DCUTOFF]]
                     [--predict MS] [--place HOST:PORT=X0,Y0,X1,Y1]... [--timeout S]
                     [--seconds S] [-v]
)",
     R"(relay: reads trackers that send this stream (serve, replay, tuio or a real one) and serves one
stream of their blobs on P to any number of clients. Each tracker's bytes are cut as the module
cuts them: a broken frame closes that tracker's connection and is never passed on. A tracker
that closes, breaks a frame or stays silent is connected to again, after a pause that grows
from 0.1 s to 5 s; its blobs leave the output at once. Every frame a tracker sends sends one
frame out, with the latest blobs of every tracker (at most 255). Samples whose x or y is not
a finite number are dropped and counted.
  --port P         port to serve on (default 7000); 0 takes a free one
  --bind ADDR      IPv4 address to serve on (default 127.0.0.1)
  --smooth[=M,B,D] the 1€ filter on each blob's x and y, its cut-off rising with the blob's
                   speed: M the cut-off at rest (Hz), B how fast it rises (Hz per unit/s), D the
                   cut-off of the speed estimate (Hz); default 0.1,5,1.5. dx and dy become the
                   filtered velocity (units per second), accel the filtered speed's rate of change.
                   Without it every field passes through as it came.
  --predict MS     move each blob ahead by MS milliseconds (0 to 1000) along its velocity and
                   acceleration (the filtered ones with --smooth), clamped to 0..1
  --place T=X0,Y0,X1,Y1  map tracker T's (as given, HOST:PORT) unit square into that rectangle
                   of the output square; once per tracker. With several trackers every blob gets
                   an id of its own (1, 2, 3 ... in the order blobs appear), kept while it lives;
                   blobs that two trackers both see are not merged
  --timeout S      a tracker silent for S seconds is connected to again (default 2)
  --seconds S      stop after S seconds (default: until Ctrl-C)
  -v, --verbose    report connections, clients and faults on stderr, and totals at the end
)"},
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
)"},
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
)"},
    {"dump", R"(  zamu-tracker dump FILE|- [--frames N] [--json] [--samples]
)",
     R"(dump: the same report on a recording made by record (arrival times included), or with - on
raw stream bytes from standard input (a capture made with any tool).
  --frames, --json, --samples as for check (zamu-tracker check --help)
)"},
};

const char kServeNote[] =
    R"(serve, replay and relay print "listening on ADDR:PORT" on stdout once they listen, and stop
cleanly on Ctrl-C (SIGINT) or SIGTERM.

)";

const char kExitStatus[] =
    R"(Exit status: 0 success, 1 failure (a port in use, an unreadable file, a tracker that could not
be reached), 2 bad usage (with a message on stderr), 130 Ctrl-C (SIGINT) ended it, after its
summary; SIGTERM stops with the status the command had. check and dump: 0 when no fault closed
the stream, 1 when one did.
)";

constexpr double kMaxSeconds = 1e9;
// The slowest frame rate and replay speed: a thousand seconds a frame, a thousandth of the pace.
constexpr double kMinRate = 0.001;
// Where a script's Open("127.0.0.1:7000") finds serve and replay unless --port says otherwise.
constexpr int kDefaultPort = 7000;

bool ParseServe(const std::vector<std::string>& args, ServeArgs* serve, std::string* error) {
  SyntheticTrackerOptions& t = serve->tracker;
  t.port = kDefaultPort;
  bool goodFramesGiven = false;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &t.port));
  table.Value("--bind", NumericIpv4("--bind", &t.bindAddress));
  table.Value("--blobs", Whole("--blobs", 0, 255, &t.blobs));
  table.Value("--fps", Positive("--fps", 10000, &t.fps, kMinRate));
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &serve->seconds));
  table.Value("--fault", [&t](const std::string& text, std::string* error) {
    if (ParseFaultKind(text, &t.fault) && t.fault != FaultKind::kNone) return true;
    *error = "unknown fault '" + text +
             "'; the kinds are count-mismatch, no-marker, marker-in-samples, cut-off";
    return false;
  });
  table.Value("--good-frames", [&](const std::string& text, std::string* error) {
    goodFramesGiven = true;
    return Whole("--good-frames", 0, 1000000, &t.goodFrames)(text, error);
  });
  table.Flag("--drip", &t.drip);
  table.Flag("-v", &serve->verbose);
  table.Flag("--verbose", &serve->verbose);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (!positionals.empty()) {
    *error = "serve takes no argument '" + positionals[0] + "'";
    return false;
  }
  if (goodFramesGiven && t.fault == FaultKind::kNone) {
    *error = "--good-frames needs --fault";
    return false;
  }
  return true;
}

// "HOST:PORT" with a port from 1 to 65535.
bool ParseTrackerAddress(const std::string& command, const std::string& address, std::string* host,
                         uint16_t* port, std::string* error) {
  if (SplitHostPort(address, 1, host, port)) return true;
  *error =
      command + " needs an address HOST:PORT with a port from 1 to 65535, not '" + address + "'";
  return false;
}

bool ParseCheck(const std::vector<std::string>& args, CheckArgs* check, std::string* error) {
  OptionTable table;
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &check->seconds));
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

bool ParseDump(const std::vector<std::string>& args, DumpArgs* dump, std::string* error) {
  OptionTable table;
  table.Value("--frames", Whole("--frames", 1, 1LL << 62, &dump->frames));
  table.Flag("--json", &dump->json);
  table.Flag("--samples", &dump->samples);
  std::vector<std::string> positionals;
  // "-" is the one positional that looks like an option.
  std::vector<std::string> rest;
  bool stdinGiven = false;
  for (const std::string& arg : args) {
    if (arg == "-") {
      stdinGiven = true;
    } else {
      rest.push_back(arg);
    }
  }
  if (!table.Parse(rest, &positionals, error)) return false;
  if (stdinGiven) positionals.push_back("-");
  if (positionals.size() != 1) {
    *error = "dump needs one FILE (a recording), or - for raw bytes on standard input";
    return false;
  }
  dump->file = positionals[0];
  return true;
}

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
  replay->port = kDefaultPort;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &replay->port));
  table.Value("--bind", NumericIpv4("--bind", &replay->bindAddress));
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

// --smooth alone (the defaults) or --smooth=M,B,D; taken out of args, since a value of its own
// would be mistaken for the next argument.
bool TakeSmooth(std::vector<std::string>* args, std::optional<OneEuroParams>* smooth,
                std::string* error) {
  for (auto it = args->begin(); it != args->end();) {
    if (*it != "--smooth" && it->rfind("--smooth=", 0) != 0) {
      ++it;
      continue;
    }
    OneEuroParams params;
    const std::string value = *it == "--smooth" ? "" : it->substr(9);
    if (*it != "--smooth" && value.empty()) {
      *error = "--smooth= needs MINCUTOFF,BETA,DCUTOFF, or give --smooth alone for the defaults";
      return false;
    }
    if (!ParseOneEuroParams(value, &params, error)) return false;
    *smooth = params;
    it = args->erase(it);
  }
  return true;
}

bool ParseTuio(std::vector<std::string> args, TuioBridgeOptions* tuio, std::string* error) {
  if (!TakeSmooth(&args, &tuio->smooth, error)) return false;
  auto verbose = std::remove(args.begin(), args.end(), "-v");
  tuio->verbose = verbose != args.end();
  args.erase(verbose, args.end());
  long long firstPort = tuio->port;
  OptionTable table;
  table.Value("--listen", [tuio](const std::string& text, std::string* error) {
    ListenAddress listen;
    if (!ParseListenAddress(text, &listen, error)) return false;
    tuio->listens.push_back(listen);
    return true;
  });
  table.Value("--port", Whole("--port", 0, 65535, &firstPort));
  table.Value("--bind", NumericIpv4("--bind", &tuio->bindAddress));
  table.Value("--profile", [tuio](const std::string& text, std::string* error) {
    if (ParseTuioProfiles(text, &tuio->profiles)) return true;
    *error = "unknown profile '" + text +
             "'; the profiles are 2Dcur, 2Dobj, 2Dblb (TUIO 2.0: ptr, tok, bnd), several with "
             "commas, or all";
    return false;
  });
  table.Value("--timeout", Positive("--timeout", kMaxSeconds, &tuio->timeout));
  table.Flag("--verbose", &tuio->verbose);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (!positionals.empty()) {
    *error = "tuio takes no argument '" + positionals[0] + "'";
    return false;
  }
  size_t sources = std::max<size_t>(tuio->listens.size(), 1);
  if (firstPort != 0 && firstPort + static_cast<long long>(sources) - 1 > 65535) {
    *error = "--port " + std::to_string(firstPort) + " leaves no room for " +
             std::to_string(sources) + " frame ports";
    return false;
  }
  tuio->port = static_cast<uint16_t>(firstPort);
  return true;
}

bool ParseRelay(std::vector<std::string> args, RelayOptions* relay, std::string* error) {
  relay->port = kDefaultPort;
  if (!TakeSmooth(&args, &relay->smooth, error)) return false;
  std::vector<std::pair<std::string, Placement>> places;
  double predictMs = 0;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &relay->port));
  table.Value("--bind", NumericIpv4("--bind", &relay->bindAddress));
  table.Value("--predict", [&predictMs](const std::string& text, std::string* error) {
    char* end = nullptr;
    double v = text.empty() ? -1 : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= 0 && v <= 1000)) {
      *error = "--predict needs milliseconds from 0 to 1000, not '" + text + "'";
      return false;
    }
    predictMs = v;
    return true;
  });
  table.Value("--place", [&places](const std::string& text, std::string* error) {
    size_t eq = text.find('=');
    Placement place;
    if (eq == std::string::npos || eq == 0) {
      *error = "--place needs HOST:PORT=X0,Y0,X1,Y1, not '" + text + "'";
      return false;
    }
    if (!ParsePlacement(text.substr(eq + 1), &place, error)) return false;
    places.emplace_back(text.substr(0, eq), place);
    return true;
  });
  table.Value("--timeout", Positive("--timeout", kMaxSeconds, &relay->timeout));
  table.Value("--seconds", Positive("--seconds", kMaxSeconds, &relay->seconds));
  table.Flag("-v", &relay->verbose);
  table.Flag("--verbose", &relay->verbose);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (positionals.empty()) {
    *error = "relay needs at least one tracker HOST:PORT";
    return false;
  }
  for (const std::string& address : positionals) {
    RelayOptions::Source source;
    if (!ParseTrackerAddress("relay", address, &source.host, &source.port, error)) return false;
    for (const RelayOptions::Source& other : relay->sources) {
      if (other.host == source.host && other.port == source.port) {
        *error = "tracker " + address + " is given twice";
        return false;
      }
    }
    relay->sources.push_back(source);
  }
  for (const auto& [address, place] : places) {
    auto it = std::find(positionals.begin(), positionals.end(), address);
    if (it == positionals.end()) {
      *error = "--place names " + address + ", which is not one of the trackers given";
      return false;
    }
    RelayOptions::Source& source = relay->sources[it - positionals.begin()];
    if (source.place) {
      *error = "--place names " + address + " twice";
      return false;
    }
    source.place = place;
  }
  relay->predictSeconds = predictMs / 1000;
  return true;
}

// "[ADDR:]PORT" for the touch page.
bool ParsePageAddress(const std::string& text, TouchTrackerOptions* touch, std::string* error) {
  const size_t colon = text.rfind(':');
  std::string address = colon == std::string::npos ? touch->pageAddress : text.substr(0, colon);
  in_addr addr;
  uint16_t port;
  if (::inet_pton(AF_INET, address.c_str(), &addr) != 1 ||
      !ParsePort(colon == std::string::npos ? text : text.substr(colon + 1), 0, &port)) {
    *error =
        "--listen needs [ADDR:]PORT with a numeric IPv4 address and a port from 0 to 65535, "
        "not '" +
        text + "'";
    return false;
  }
  touch->pageAddress = address;
  touch->pagePort = port;
  return true;
}

bool ParseTouch(const std::vector<std::string>& args, TouchTrackerOptions* touch,
                std::string* error) {
  OptionTable table;
  table.Value("--listen", [touch](const std::string& text, std::string* error) {
    return ParsePageAddress(text, touch, error);
  });
  table.Value("--port", Whole("--port", 0, 65535, &touch->port));
  table.Flag("--token", &touch->token);
  table.Flag("-v", &touch->verbose);
  table.Flag("--verbose", &touch->verbose);
  std::vector<std::string> positionals;
  if (!table.Parse(args, &positionals, error)) return false;
  if (!positionals.empty()) {
    *error = "touch takes no argument '" + positionals[0] + "'";
    return false;
  }
  return true;
}

const CommandHelp* FindCommandHelp(const std::string& name) {
  for (const CommandHelp& help : kCommandHelp) {
    if (name == help.name) return &help;
  }
  return nullptr;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  // Help wins wherever it is asked for; after a command's name it is that command's help.
  const bool commandNamed = !args.empty() && FindCommandHelp(args[0]) != nullptr;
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
  if (args.empty()) {
    *error = "no command given";
    return false;
  }
  const std::string& command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  std::string detail;
  bool ok;
  if (command == "help") {
    out->command = Command::kHelp;
    if (rest.size() == 1 && FindCommandHelp(rest[0]) != nullptr) {
      out->helpFor = rest[0];
    } else if (!rest.empty()) {
      *error = "help takes one command: serve, record, replay, tuio, relay, touch, check or dump";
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
  } else if (command == "tuio") {
    out->command = Command::kTuio;
    ok = ParseTuio(rest, &out->tuio, &detail);
  } else if (command == "relay") {
    out->command = Command::kRelay;
    ok = ParseRelay(rest, &out->relay, &detail);
  } else if (command == "touch") {
    out->command = Command::kTouch;
    ok = ParseTouch(rest, &out->touch, &detail);
  } else if (command == "check") {
    out->command = Command::kCheck;
    ok = ParseCheck(rest, &out->check, &detail);
  } else if (command == "dump") {
    out->command = Command::kDump;
    ok = ParseDump(rest, &out->dump, &detail);
  } else {
    *error = "unknown command '" + command +
             "'; the commands are serve, record, replay, tuio, relay, touch, check, dump";
    return false;
  }
  // A message that starts with the command's name already says whose it is.
  if (!ok) {
    *error = detail.rfind(command + " ", 0) == 0 ? detail : command + ": " + detail;
    out->helpFor = command;
  }
  return ok;
}

std::string HelpText(const std::string& command) {
  if (const CommandHelp* help = FindCommandHelp(command)) {
    std::string text = std::string("Usage:\n") + help->usage + "\n" + help->text + "\n";
    if (command == "serve" || command == "replay" || command == "relay") text += kServeNote;
    return text + kExitStatus + "zamu-tracker --help lists every command.\n";
  }
  std::string text = kHelpIntro;
  text += "Usage:\n";
  for (const CommandHelp& help : kCommandHelp) text += help.usage;
  text += "  zamu-tracker --help | --version | CMD --help\n\n";
  for (const CommandHelp& help : kCommandHelp) text += std::string(help.text) + "\n";
  return text + kServeNote + kExitStatus;
}

}  // namespace zamu
