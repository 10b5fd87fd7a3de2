#include "tools/zamu-tracker/check_commands.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "tools/stream_check/report_writers.h"
#include "tools/stream_check/stream_checker.h"
#include "tools/zamu-tracker/recording_file.h"
#include "tools/zamu-tracker/sample_listing.h"
#include "tools/zamu-tracker/stream_input.h"
#include "tools/zamu-tracker/tracker_connection.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

// After a fault, bytes that follow within this time help explain it; then the check ends.
constexpr auto kAfterFault = std::chrono::milliseconds(250);
constexpr size_t kReadBytes = 65536;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zamu-tracker: %s\n", message.c_str());
  return 1;
}

std::unique_ptr<ReportSink> MakeWriter(bool json) {
  if (json) return std::make_unique<JsonReportWriter>(std::cout);
  return std::make_unique<TextReportWriter>(std::cout);
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FramesChecked(uint64_t frames) {
  return std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " checked (--frames)";
}

// Why reading stopped.
enum class Stop { kCheckerDone, kTimeUp, kSignal, kInputEnded, kReadFailed, kOutputClosed };

// Reads `input` into the checker until it is done, the input ends, `stop` turns readable or
// the deadline passes; after a fault, at most kAfterFault more. Arrival times count from
// `start` when `timed`.
Stop Pump(StreamInput& input, SocketHandle stop, StreamChecker& checker, SampleListing* listing,
          Clock::time_point start, std::optional<Clock::time_point> deadline, bool timed,
          std::string* readError) {
  std::vector<char> chunk(kReadBytes);
  std::optional<Clock::time_point> faultDeadline;
  for (;;) {
    if (checker.Done()) return Stop::kCheckerDone;
    if (checker.Faulted() && !faultDeadline) faultDeadline = Clock::now() + kAfterFault;
    std::optional<Clock::time_point> until = faultDeadline ? faultDeadline : deadline;
    // By the clock: while bytes keep coming, the wait below never times out.
    if (until && Clock::now() >= *until) return Stop::kTimeUp;
    switch (input.Wait(stop, until ? MillisecondsUntil(*until) : -1)) {
      case InputWait::kTimedOut:
        return Stop::kTimeUp;
      case InputWait::kStopped:
        return Stop::kSignal;
      case InputWait::kReady:
        break;
    }
    size_t got = 0;
    switch (input.Read(chunk.data(), chunk.size(), &got, readError)) {
      case InputRead::kNotYet:
        continue;
      case InputRead::kFailed:
        return Stop::kReadFailed;
      case InputRead::kEnded:
        return Stop::kInputEnded;
      case InputRead::kBytes:
        break;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.data());
    std::optional<double> seconds;
    if (timed) seconds = SecondsSince(start);
    if (listing != nullptr) listing->Take(bytes, got);
    checker.Feed(bytes, got, seconds);
    // Nobody reads the report any more (`check ... | head`): no reason to go on.
    if (!std::cout.flush()) return Stop::kOutputClosed;
  }
}

// How the input ended, for the summary; `ended` names a plain end of input.
std::string StopText(Stop stop, uint64_t frames, double seconds, const std::string& readError,
                     const char* ended) {
  char text[64];
  switch (stop) {
    case Stop::kCheckerDone:
      return FramesChecked(frames);
    case Stop::kTimeUp:
      std::snprintf(text, sizeof text, "%g s passed (--seconds)", seconds);
      return text;
    case Stop::kSignal:
      return "stopped by a signal";
    case Stop::kInputEnded:
      return ended;
    case Stop::kOutputClosed:
      return "the output was closed";
    case Stop::kReadFailed:
      return "reading failed: " + readError;
  }
  return ended;
}

}  // namespace

int RunCheck(const CheckArgs& args, SocketHandle stop) {
  std::string error;
  Socket socket = ConnectToTracker(args.host, args.port, stop, &error);
  if (!socket.valid()) return Fail(error);
  const auto connected = Clock::now();
  if (ErrorIsTerminal()) {
    std::fprintf(stderr, "zamu-tracker: connected to %s:%u; checking for up to %g s\n",
                 args.host.c_str(), args.port, args.seconds);
  }
  std::unique_ptr<ReportSink> writer = MakeWriter(args.json);
  std::optional<SampleListing> listing;
  if (args.samples) listing.emplace(std::cout, args.json);
  StreamChecker checker(listing ? &*listing : writer.get(), args.frames);
  const auto deadline = connected + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(args.seconds));
  std::string readError;
  std::unique_ptr<StreamInput> input = SocketInput(socket.get());
  const Stop why = Pump(*input, stop, checker, listing ? &*listing : nullptr, connected, deadline,
                        true, &readError);
  const bool closed = why == Stop::kInputEnded || why == Stop::kReadFailed;
  return ExitStatusOf(checker.Finish(
      closed ? StreamEnd::kPeerClosed : StreamEnd::kStopped,
      StopText(why, args.frames, args.seconds, readError, "the tracker closed the connection")));
}

int RunDump(const DumpArgs& args, SocketHandle stop) {
  std::unique_ptr<ReportSink> writer = MakeWriter(args.json);
  std::optional<SampleListing> listing;
  if (args.samples) listing.emplace(std::cout, args.json);
  StreamChecker checker(listing ? &*listing : writer.get(), args.frames);
  if (args.file != "-") {
    RecordingReader reader;
    std::string error;
    if (!reader.Open(args.file, &error)) {
      if (error.find("is not a tracker recording") != std::string::npos) {
        error +=
            " (no ZAMUTREC header; dump reads raw stream bytes from standard input: "
            "zamu-tracker dump - < " +
            args.file + ")";
      }
      return Fail(error);
    }
    RecordedFrame record;
    while (!checker.Done() && reader.Next(&record, &error)) {
      if (listing) {
        listing->Take(reinterpret_cast<const uint8_t*>(record.bytes.data()), record.bytes.size());
      }
      checker.Feed(reinterpret_cast<const uint8_t*>(record.bytes.data()), record.bytes.size(),
                   static_cast<double>(record.atMicros) / 1e6);
    }
    // A damaged file says so; what came before it is reported as far as it goes.
    if (!error.empty()) std::fprintf(stderr, "zamu-tracker: %s\n", error.c_str());
    // A recording keeps a cut-off frame only when the tracker closed the connection on it.
    const bool limited = checker.Done() && !checker.Faulted();
    const int status =
        ExitStatusOf(checker.Finish(limited ? StreamEnd::kStopped : StreamEnd::kPeerClosed,
                                    limited ? FramesChecked(args.frames) : "end of the recording"));
    return error.empty() ? status : 1;
  }
  // Raw bytes: their arrival times mean something only when they come live (a pipe, a socket).
  bool timed = false;
  std::unique_ptr<StreamInput> input = StandardInput(&timed);
  std::string readError;
  const Stop why = Pump(*input, stop, checker, listing ? &*listing : nullptr, Clock::now(),
                        std::nullopt, timed, &readError);
  const bool ended = why == Stop::kInputEnded || why == Stop::kReadFailed;
  return ExitStatusOf(checker.Finish(ended ? StreamEnd::kInputEnded : StreamEnd::kStopped,
                                     StopText(why, args.frames, 0, readError, "end of the input")));
}

}  // namespace zamu
