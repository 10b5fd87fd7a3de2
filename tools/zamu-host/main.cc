// zamu-host: the host stand-in as a program. Loads the xtra into the stand-in host and either
// streams tracker events through one object (run mode) or runs message-window statements
// (console mode).
#if defined(_WIN32)
#include <io.h>
// An object-like macro, so that the calls written ::isatty(...) turn into ::_isatty(...), the name
// <io.h> declares.
#define isatty _isatty
#define STDIN_FILENO 0
#else
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>

#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "stage/host.h"
#include "stage/module_library.h"
#include "tools/build_info/build_info.h"
#include "tools/zamu-host/console_mode.h"
#include "tools/zamu-host/console_session.h"
#include "tools/zamu-host/console_vocabulary.h"
#include "tools/zamu-host/embedded_tracker.h"
#include "tools/zamu-host/host_options.h"
#include "tools/zamu-host/idle_pacer.h"
#include "tools/zamu-host/interrupt_flag.h"
#include "tools/zamu-host/line_source.h"
#include "tools/zamu-host/run_mode.h"
#include "tools/zamu-host/terminal_newlines.h"
#include "tools/zamu-host/view_hook.h"
#include "tools/zamu-host/xtra_path.h"

namespace zamu {
namespace {

// Exit statuses that scripts may test. They match the list at the end of the help text, so change
// both together.
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// After everything is released: misuse the stand-in saw (the first `reported` faults were
// shown already), and values nobody gave back.
int CheckHost(stage::Host& host, size_t reported, int status) {
  // With three faults of which two were reported, the loop prints only the third. The status looks
  // at the whole list, so a fault that was already shown still makes the run fail.
  std::vector<std::string> faults = host.Faults();
  for (size_t i = reported; i < faults.size(); ++i) {
    std::cerr << "zamu-host: host fault: " << faults[i] << '\n';
  }
  if (!faults.empty()) status = kFailed;
  // Counts values still held now, so the caller must have released the module first; otherwise
  // values it would still give back would be counted as leaks.
  if (size_t live = host.LiveValues(); live != 0) {
    std::cerr << "zamu-host: " << live << " host values were never released\n";
    status = kFailed;
  }
  return status;
}

// Takes every character and keeps none, as an output that never fails.
class DiscardingBuffer : public std::streambuf {
 protected:
  // The buffer has no put area, so single characters arrive here. not_eof turns an end-of-file
  // value into another one, because returning eof would tell the stream that the write failed.
  int overflow(int c) override { return traits_type::not_eof(c); }
  // Claims the full count, since a smaller one would set the stream's badbit.
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Resolves the address and the page before any event is streamed, so a failure in either returns
// kFailed without calling RunEvents.
int RunRunMode(stage::Host& host, stage::ModuleLibrary& module, const HostOptions& options,
               EmbeddedTracker& tracker) {
  RunSettings settings;
  settings.addresses = options.addresses;
  settings.json = options.json;
  settings.count = options.count;
  settings.duration = options.duration;
  settings.reconnect = options.reconnect;
  settings.changes = options.changes;
  if (settings.addresses.empty()) {
    std::string address, error;
    if (!tracker.Address(&address, &error)) {
      std::cerr << "zamu-host: " << error << '\n';
      return kFailed;
    }
    std::cerr << "zamu-host: no address given; streaming from the built-in tracker at " << address
              << '\n';
    settings.addresses.push_back(address);
  }
  // Owns the observer that settings holds only as a raw pointer, so it has to live until RunEvents
  // returns.
  std::unique_ptr<DeliveryObserver> view;
  DiscardingBuffer nothing;
  // Built on a real buffer because an ostream with a null one starts with badbit set and would
  // look like a closed output.
  std::ostream discard(&nothing);  // --view without --json: the events go to the page only
  if (options.view) {
    std::string url, error;
    view = StartView(options.view->host, options.view->port, &url, &error);
    if (view == nullptr) {
      std::cerr << "zamu-host: " << error << '\n';
      return kFailed;
    }
    std::cerr << "zamu-host: the view is at " << url << '\n';
    settings.observer = view.get();
    // Keeps the page up after the last connection has ended.
    settings.untilStopped = true;
  }
  console::SteadyIdleClock clock;
  // Both choices are ostream lvalues, so the reference binds to one of them without a copy. --view
  // alone discards the event lines; --view --json, or no --view, sends them to standard output.
  std::ostream& out = options.view && !options.json ? discard : std::cout;
  return RunEvents(host, module, settings, out, std::cerr, clock);
}

int RunConsoleMode(stage::Host& host, stage::ModuleLibrary& module, const HostOptions& options,
                   EmbeddedTracker& tracker, size_t* faultsReported) {
  console::SteadyIdleClock clock;
  console::Session session(host, &module, std::cout, std::cerr, clock);
  // The callback asks for the address only when the name is looked up, so a session that never
  // mentions `tracker` starts none. It holds the tracker by reference, which works because Main's
  // tracker outlives this session.
  session.environment().DefineName(
      "tracker", [&tracker](stage::Host& host, HostValue* value, std::string* error) {
        std::string address;
        if (!tracker.Address(&address, error)) return false;
        *value = host.String(address);
        return true;
      });
  ConsoleInput input;
  input.statements = options.statements;
  input.scriptFile = options.scriptFile;
  input.terminal = options.console;
  // --console with piped input is not interactive: it gets no line editor, prompt or greeting, and
  // `lines` stays null.
  input.interactive = options.console && ::isatty(STDIN_FILENO);
  std::unique_ptr<console::LineSource> lines;
  // Declared outside the `if` so that it lasts through RunConsole. It is made only for a terminal,
  // so output sent to a file or pipe goes without it.
  std::optional<console::CarriageReturnsAsNewlines> newlines;
  if (::isatty(STDOUT_FILENO)) newlines.emplace(std::cout);
  if (input.interactive) {
    console::Environment& env = session.environment();
    lines = console::MakeTerminalLineSource(
        "zamu-host", [&env](const std::string& prefix, bool member) {
          return console::Completions(prefix, member, env.VariableNames());
        });
    if (lines == nullptr)
      lines = std::make_unique<console::StreamLineSource>(std::cin, std::cout, true);
    input.lines = lines.get();
    std::cerr << "zamu-host console: one statement a line, as in the message window; "
                 "help lists them, quit or "
              << console::KeysOfTerminal().end << " leaves.\n";
  }
  // The fault count is taken from the session after this call, while the session still exists;
  // CheckHost uses it to avoid printing those faults twice.
  int status = RunConsole(session, input, std::cin, std::cout, std::cerr);
  *faultsReported = session.faults_reported();
  return status;
}

// Answers usage errors, help and version before touching signals or the xtra. After that the order
// of construction and release matters, because CheckHost must see the host when nothing else uses
// it.
int Main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "zamu-host: " << error << "\nRun 'zamu-host --help' for usage.\n";
    return kBadArguments;
  }
  if (options.mode == HostMode::kHelp) {
    std::cout << HostHelpText();
    return 0;
  }
  if (options.mode == HostMode::kVersion) {
    std::cout << VersionLine("zamu-host");
    return 0;
  }
  // An unreadable script fails before the xtra is loaded, with status 1 rather than the 2 of bad
  // usage. "-" is left out because it means standard input, not a file.
  if (!options.scriptFile.empty() && options.scriptFile != "-" &&
      !CanReadFile(options.scriptFile, &error)) {
    std::cerr << "zamu-host: cannot read " << options.scriptFile << ": " << error << '\n';
    return kFailed;
  }

#ifdef SIGPIPE
  // A closed output (zamu-host | head -1) must show as a failed write, so that the run stops
  // with the object disposed and the summary printed instead of the process being killed.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // Declared before the host, so it is destroyed after it and signals stay caught during the whole
  // teardown. The flag also has to be read for the exit status before the old handlers return.
  console::ScopedInterruptCatcher interrupts;
  stage::Host host;
  std::string xtraPath = options.xtraPath;
  // Only the default search is checked for readability here; a path given with --xtra goes
  // straight to Load, which reports its own error.
  if (xtraPath.empty()) {
    std::vector<std::string> candidates = DefaultXtraCandidates();
    xtraPath = FirstReadable(candidates, &XtraReadable);
    // FirstReadable gives back a path and not whether it could be read, so the result is tested
    // once more.
    if (!XtraReadable(xtraPath)) {
      const char* environment = std::getenv("ZAMU_XTRA");
      // A ZAMU_XTRA that is set but empty counts as not set.
      std::cerr << "zamu-host: "
                << NoXtraMessage(candidates, environment != nullptr && *environment != '\0')
                << '\n';
      return kFailed;
    }
  }
  std::unique_ptr<stage::ModuleLibrary> module = stage::ModuleLibrary::Load(xtraPath, host, &error);
  if (module == nullptr) {
    std::cerr << "zamu-host: cannot load the xtra " << xtraPath << ": " << error << '\n';
    return kFailed;
  }
  int status;
  // Stays 0 in run mode, so CheckHost then prints the host's faults from the first one.
  size_t faultsReported = 0;
  {
    // The inner scope ends the tracker's life, and so stops it, before the module goes and the
    // host is checked.
    EmbeddedTracker tracker;
    status = options.mode == HostMode::kRun
                 ? RunRunMode(host, *module, options, tracker)
                 : RunConsoleMode(host, *module, options, tracker, &faultsReported);
  }
  // Must come after the mode function, whose objects use the module, and before CheckHost, which
  // counts what is still held.
  module.reset();
  // CheckHost runs first, so its messages appear even after Ctrl-C. With SIGINT the result is 130
  // even if CheckHost answered 1; after SIGTERM its answer stands.
  return console::ExitStatusAfterInterrupt(CheckHost(host, faultsReported, status));
}

}  // namespace
}  // namespace zamu

int main(int argc, char** argv) { return zamu::Main(argc, argv); }
