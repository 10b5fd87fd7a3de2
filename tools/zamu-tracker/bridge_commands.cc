/*
 * Turns the arguments of three commands into options and binds them to the function that runs the
 * bridge. A command function from the table fills a local options struct through its parser, then
 * stores a closure with a copy of it in *run; the bridge starts only when that closure is called
 * with a stop handle. The parsers let an OptionTable write single options through pointers and
 * callbacks, and afterwards check what depends on several arguments together, such as port ranges
 * or the tracker a rectangle belongs to. A parser that fails may leave its options half filled,
 * but *run is then left untouched.
 */
#include "tools/zamu-tracker/bridge_commands.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "tools/common/host_port.h"
#include "tools/common/option_table.h"
#include "tools/touch_tracker/touch_tracker.h"
#include "tools/tracker_relay/tracker_relay.h"
#include "tools/tuio_bridge/tuio_bridge.h"

namespace zamu {
namespace {

// --smooth alone (the defaults) or --smooth=M,B,D; taken out of args, since a value of its own
// would be mistaken for the next argument.
bool TakeSmooth(std::vector<std::string>* args, std::optional<OneEuroParams>* smooth,
                std::string* error) {
  for (auto it = args->begin(); it != args->end();) {
    // The rfind from position 0 is a prefix test. An argument such as --smoother matches neither
    // form and stays in args for the option table to judge.
    if (*it != "--smooth" && it->rfind("--smooth=", 0) != 0) {
      ++it;
      continue;
    }
    OneEuroParams params;
    // The prefix --smooth= is 9 characters long, so --smooth=0.1,5,1.5 yields 0.1,5,1.5. The bare
    // form passes an empty text on, which stands for the defaults; that is why an empty value
    // after the equals sign has to be refused separately below.
    const std::string value = *it == "--smooth" ? "" : it->substr(9);
    if (*it != "--smooth" && value.empty()) {
      *error = "--smooth= needs MINCUTOFF,BETA,DCUTOFF, or give --smooth alone for the defaults";
      return false;
    }
    if (!ParseOneEuroParams(value, &params, error)) return false;
    *smooth = params;
    // erase gives the iterator to the argument after the removed one, so this branch must not
    // advance it as well. When --smooth is given more than once, the last one wins.
    it = args->erase(it);
  }
  return true;
}

// Takes args by value because the steps before the table remove entries from the list. Those steps
// must come before table.Parse, which sees only what they leave.
bool ParseTuio(std::vector<std::string> args, TuioBridgeOptions* tuio, std::string* error) {
  if (!TakeSmooth(&args, &tuio->smooth, error)) return false;
  auto verbose = std::remove(args.begin(), args.end(), "-v");
  // remove moves the kept arguments to the front and answers the new end, which differs from
  // args.end() only if a -v was found. The comparison has to stand before the erase, which
  // invalidates both iterators.
  tuio->verbose = verbose != args.end();
  args.erase(verbose, args.end());
  // Starts at the options' default, so that without --port the default goes through the range
  // check below too. The wide type lets that check add to the port without wrapping at 65535.
  long long firstPort = tuio->port;
  OptionTable table;
  // Every --listen appends one more entry, in the order given. Parsing into a local first means a
  // bad address adds nothing to the list.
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
  // Without --listen there is still one source to find a port for, hence the minimum of 1.
  size_t sources = std::max<size_t>(tuio->listens.size(), 1);
  // The sources take consecutive ports from firstPort on, so the last must not pass 65535. With
  // --port 65534, two listens end at 65535 and pass, while three would need 65536 and are refused.
  // Port 0 is exempt, since each source then takes a free port instead of counting upward.
  if (firstPort != 0 && firstPort + static_cast<long long>(sources) - 1 > 65535) {
    *error = "--port " + std::to_string(firstPort) + " leaves no room for " +
             std::to_string(sources) + " frame ports";
    return false;
  }
  tuio->port = static_cast<uint16_t>(firstPort);
  return true;
}

bool ParseRelay(std::vector<std::string> args, RelayOptions* relay, std::string* error) {
  // Set before the table parses, so that a --port argument overrides it.
  relay->port = kDefaultPort;
  if (!TakeSmooth(&args, &relay->smooth, error)) return false;
  // Rectangles wait here under the address text they name, because --place may stand before the
  // tracker it refers to. They are matched once all positionals are known.
  std::vector<std::pair<std::string, Placement>> places;
  double predictMs = 0;
  OptionTable table;
  table.Value("--port", Whole("--port", 0, 65535, &relay->port));
  table.Value("--bind", NumericIpv4("--bind", &relay->bindAddress));
  table.Value("--predict", [&predictMs](const std::string& text, std::string* error) {
    char* end = nullptr;
    double v = text.empty() ? -1 : std::strtod(text.c_str(), &end);
    // For an empty text strtod is not called and end stays null, so the empty test must come first
    // to keep *end from being read. The range is written as a negated condition so that "nan",
    // which strtod accepts, fails it too.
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
    // Compares the parsed host and port rather than the argument text, so two spellings that parse
    // to the same pair count as one tracker.
    for (const RelayOptions::Source& other : relay->sources) {
      if (other.host == source.host && other.port == source.port) {
        *error = "tracker " + address + " is given twice";
        return false;
      }
    }
    relay->sources.push_back(source);
  }
  for (const auto& [address, place] : places) {
    // The match is on the text exactly as typed, not on the parsed host and port, so --place must
    // spell the tracker the way the positional does.
    auto it = std::find(positionals.begin(), positionals.end(), address);
    if (it == positionals.end()) {
      *error = "--place names " + address + ", which is not one of the trackers given";
      return false;
    }
    // Each positional added exactly one source, in order, so a position in one list is valid in
    // the other. Skipping or reordering sources in the loop above would attach rectangles to the
    // wrong tracker.
    RelayOptions::Source& source = relay->sources[it - positionals.begin()];
    if (source.place) {
      *error = "--place names " + address + " twice";
      return false;
    }
    source.place = place;
  }
  // The option is in milliseconds and the relay works in seconds: 250 becomes 0.25.
  relay->predictSeconds = predictMs / 1000;
  return true;
}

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
  // Address and port are stored only after both have passed, so a refused text changes neither.
  touch->pageAddress = address;
  touch->pagePort = port;
  return true;
}

// Needs no copy of args, unlike the other two parsers, because nothing is taken out before the
// table reads them.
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

// The closure captures the options by value, since the local struct is gone by the time the
// command runs. The same holds for the two functions below.
bool TuioCommand(const std::vector<std::string>& args, CommandRun* run, std::string* error) {
  TuioBridgeOptions tuio;
  if (!ParseTuio(args, &tuio, error)) return false;
  *run = [tuio](SocketHandle stop) { return RunTuioBridge(tuio, stop); };
  return true;
}

bool RelayCommand(const std::vector<std::string>& args, CommandRun* run, std::string* error) {
  RelayOptions relay;
  if (!ParseRelay(args, &relay, error)) return false;
  *run = [relay](SocketHandle stop) { return RunTrackerRelay(relay, stop); };
  return true;
}

bool TouchCommand(const std::vector<std::string>& args, CommandRun* run, std::string* error) {
  TouchTrackerOptions touch;
  if (!ParseTouch(args, &touch, error)) return false;
  *run = [touch](SocketHandle stop) { return RunTouchTracker(touch, stop); };
  return true;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The help texts repeat defaults and limits that the parsers or the options hold, such
// as 0 to 1000 for --predict, so a change to one needs the same change in the other.
const std::vector<CommandSpec>& BridgeCommands() {
  static const std::vector<CommandSpec> commands = {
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
)",
       false, TuioCommand},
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
)",
       true, RelayCommand},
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

}  // namespace zamu
