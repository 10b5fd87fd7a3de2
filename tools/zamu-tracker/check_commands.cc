#include "tools/zamu-tracker/check_commands.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "tools/stream_check/report_writers.h"
#include "tools/stream_check/stream_checker.h"
#include "tools/zamu-tracker/recording_file.h"
#include "tools/zamu-tracker/sample_listing.h"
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

// Reads `fd` into the checker until it is done, the input ends, stopFd turns readable or the
// deadline passes; after a fault, at most kAfterFault more. Arrival times count from `start`
// when `timed`.
Stop Pump(int fd, int stopFd, StreamChecker& checker, SampleListing* listing,
          Clock::time_point start, std::optional<Clock::time_point> deadline, bool timed,
          int* readError) {
  std::vector<uint8_t> chunk(kReadBytes);
  std::optional<Clock::time_point> faultDeadline;
  for (;;) {
    if (checker.Done()) return Stop::kCheckerDone;
    if (checker.Faulted() && !faultDeadline) faultDeadline = Clock::now() + kAfterFault;
    std::optional<Clock::time_point> until = faultDeadline ? faultDeadline : deadline;
    // By the clock: while bytes keep coming, the wait below never times out.
    if (until && Clock::now() >= *until) return Stop::kTimeUp;
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
    int n = ::poll(fds, 2, until ? MillisecondsUntil(*until) : -1);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return Stop::kTimeUp;
    if (n < 0 || fds[0].revents != 0) return Stop::kSignal;
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got < 0) {
      *readError = errno;
      return Stop::kReadFailed;
    }
    if (got == 0) return Stop::kInputEnded;
    std::optional<double> seconds;
    if (timed) seconds = SecondsSince(start);
    if (listing != nullptr) listing->Take(chunk.data(), static_cast<size_t>(got));
    checker.Feed(chunk.data(), static_cast<size_t>(got), seconds);
    // Nobody reads the report any more (`check ... | head`): no reason to go on.
    if (!std::cout.flush()) return Stop::kOutputClosed;
  }
}

// How the input ended, for the summary; `ended` names a plain end of input.
std::string StopText(Stop stop, uint64_t frames, double seconds, int readError, const char* ended) {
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
      return std::string("reading failed: ") + std::strerror(readError);
  }
  return ended;
}

}  // namespace

int RunCheck(const CheckArgs& args, int stopFd) {
  std::string error;
  UniqueFd socket = ConnectToTracker(args.host, args.port, stopFd, &error);
  if (!socket.valid()) return Fail(error);
  const auto connected = Clock::now();
  if (::isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "zamu-tracker: connected to %s:%u; checking for up to %g s\n",
                 args.host.c_str(), args.port, args.seconds);
  }
  std::unique_ptr<ReportSink> writer = MakeWriter(args.json);
  std::optional<SampleListing> listing;
  if (args.samples) listing.emplace(std::cout, args.json);
  StreamChecker checker(listing ? &*listing : writer.get(), args.frames);
  const auto deadline = connected + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(args.seconds));
  int readError = 0;
  Stop stop = Pump(socket.get(), stopFd, checker, listing ? &*listing : nullptr, connected,
                   deadline, true, &readError);
  const bool closed = stop == Stop::kInputEnded || stop == Stop::kReadFailed;
  return ExitStatusOf(checker.Finish(
      closed ? StreamEnd::kPeerClosed : StreamEnd::kStopped,
      StopText(stop, args.frames, args.seconds, readError, "the tracker closed the connection")));
}

int RunDump(const DumpArgs& args, int stopFd) {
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
  struct stat info;
  const bool timed = ::fstat(STDIN_FILENO, &info) == 0 && !S_ISREG(info.st_mode);
  int readError = 0;
  Stop stop = Pump(STDIN_FILENO, stopFd, checker, listing ? &*listing : nullptr, Clock::now(),
                   std::nullopt, timed, &readError);
  const bool ended = stop == Stop::kInputEnded || stop == Stop::kReadFailed;
  return ExitStatusOf(
      checker.Finish(ended ? StreamEnd::kInputEnded : StreamEnd::kStopped,
                     StopText(stop, args.frames, 0, readError, "end of the input")));
}

}  // namespace zamu
