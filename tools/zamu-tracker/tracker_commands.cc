#include "tools/zamu-tracker/tracker_commands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/build_info/build_info.h"
#include "tools/common/host_port.h"
#include "tools/synthetic_tracker/stream_server.h"
#include "tools/synthetic_tracker/synthetic_tracker.h"
#include "tools/zamu-tracker/check_commands.h"
#include "tools/zamu-tracker/command_line.h"
#include "tools/zamu-tracker/recorder.h"
#include "tools/zamu-tracker/recording_file.h"
#include "tools/zamu-tracker/replay_stream.h"
#include "tools/zamu-tracker/stop_signal.h"

namespace zamu {
namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zamu-tracker: %s\n", message.c_str());
  return kFailed;
}

// A server that could not listen; when the port was taken, says what to do about it.
int FailToListen(const std::string& error, bool portInUse) {
  return Fail(portInUse ? error + PortInUseHint("--port 0") : error);
}

// Tests and scripts read this line to learn the port; it must leave at once.
void AnnounceListening(const std::string& address) {
  std::printf("listening on %s\n", address.c_str());
  std::fflush(stdout);
}

// The -v log: one line at a time on stderr (a single write each, so lines from the clients'
// threads do not mix).
void LogLine(const std::string& line) { std::fprintf(stderr, "zamu-tracker: %s\n", line.c_str()); }

int RunServe(const ServeArgs& args) {
  SyntheticTrackerOptions options = args.tracker;
  if (args.verbose) options.log = LogLine;
  SyntheticTracker tracker(options);
  std::string error;
  if (!tracker.Start(&error)) return FailToListen(error, tracker.portInUse());
  AnnounceListening(tracker.address());
  WaitForStop(args.seconds);
  tracker.Stop();
  return 0;
}

int RunReplay(const ReplayArgs& args) {
  // Read through once, so that a damaged file is found before anyone connects; each client then
  // reads the file as it is sent.
  RecordingOutline outline;
  std::string error;
  if (!OutlineRecording(args.file, &outline, &error)) return Fail(error);
  StreamServerOptions options;
  options.bindAddress = args.bindAddress;
  options.port = args.port;
  if (args.verbose) options.log = LogLine;
  StreamServer server(options, [outline, args](uint64_t) -> std::unique_ptr<StreamSource> {
    return std::make_unique<ReplayStream>(args.file, outline, args.speed, args.loop);
  });
  if (!server.Start(&error)) return FailToListen(error, server.portInUse());
  AnnounceListening(server.address());
  WaitForStop(args.seconds);
  server.Stop();
  return 0;
}

int RunCommand(const CommandLine& line) {
  switch (line.command) {
    case Command::kServe:
      return RunServe(line.serve);
    case Command::kRecord:
      return RunRecord(line.record, StopSignalHandle());
    case Command::kReplay:
      return RunReplay(line.replay);
    case Command::kTable:
      return line.run(StopSignalHandle());
    case Command::kCheck:
      return RunCheck(line.check, StopSignalHandle());
    case Command::kDump:
      return RunDump(line.dump, StopSignalHandle());
    case Command::kHelp:
    case Command::kVersion:
      break;
  }
  return 0;
}

}  // namespace

int RunZamuTracker(const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, &line, &error)) {
    std::string help = line.helpFor.empty() ? "--help" : line.helpFor + " --help";
    std::fprintf(stderr, "zamu-tracker: %s\nRun 'zamu-tracker %s' for usage.\n", error.c_str(),
                 help.c_str());
    return kBadArguments;
  }
  if (line.command == Command::kHelp) {
    std::fputs(HelpText(line.helpFor).c_str(), stdout);
    return 0;
  }
  if (line.command == Command::kVersion) {
    std::fputs(VersionLine("zamu-tracker").c_str(), stdout);
    return 0;
  }
  if (!InstallStopSignals(&error)) return Fail(error);
  return ExitStatusAfterStop(RunCommand(line));
}

}  // namespace zamu
