#include "tools/zamu-tracker/recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tools/common/socket.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/zamu-tracker/recording_file.h"
#include "tools/zamu-tracker/stream_input.h"
#include "tools/zamu-tracker/tracker_connection.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxPiece = 65536;

int Fail(const std::string& message) {
  std::fprintf(stderr, "zamu-tracker: %s\n", message.c_str());
  return 1;
}

// Milliseconds until `deadline` for poll, or -1 when there is none.
int PollTimeout(bool hasDeadline, Clock::time_point deadline) {
  return hasDeadline ? MillisecondsUntil(deadline) : -1;
}

bool EndsWithMarker(const std::string& bytes) {
  return bytes.size() >= sizeof kFrameMarker &&
         std::memcmp(bytes.data() + bytes.size() - sizeof kFrameMarker, kFrameMarker,
                     sizeof kFrameMarker) == 0;
}

}  // namespace

int RunRecord(const RecordOptions& options, SocketHandle stop) {
  std::string error;
  Socket socket = ConnectToTracker(options.host, options.port, stop, &error);
  if (!socket.valid()) return Fail(error);
  const auto connected = Clock::now();
  const bool timed = options.seconds > 0;
  const auto deadline = connected + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(options.seconds));

  RecordingWriter writer;
  if (!writer.Open(options.file, &error)) return Fail(error);
  uint64_t records = 0, bytes = 0;
  RecordedFrame pending;
  auto save = [&]() {
    pending.atMicros = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - connected).count());
    bool ok = writer.Append(pending, &error);
    ++records;
    bytes += pending.bytes.size();
    pending.bytes.clear();
    return ok;
  };

  // On a terminal, one line that says how the recording goes, new every second.
  const bool progress = ErrorIsTerminal();
  auto nextProgress = connected;
  auto showProgress = [&](Clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - connected).count();
    std::fprintf(stderr,
                 "\rzamu-tracker: recording %s: %llu frames, %llu bytes, %.1f frames/s\033[K",
                 options.file.c_str(), static_cast<unsigned long long>(records),
                 static_cast<unsigned long long>(bytes), seconds > 0 ? records / seconds : 0.0);
    std::fflush(stderr);
    nextProgress = now + std::chrono::seconds(1);
  };

  auto failed = [&]() {
    if (progress) std::fputs("\r\033[K", stderr);
    return Fail(error);
  };

  bool more = true;
  while (more && (options.frames == 0 || records < options.frames)) {
    // By the clock: while bytes keep coming, the wait below never times out.
    if (timed && Clock::now() >= deadline) break;
    if (progress && Clock::now() >= nextProgress) showProgress(Clock::now());
    int timeout = PollTimeout(timed, deadline);
    if (progress) {
      int untilProgress = MillisecondsUntil(nextProgress);
      timeout = timeout < 0 ? untilProgress : std::min(timeout, untilProgress);
    }
    PollEntry entries[2] = {{stop, kPollIn, 0}, {socket.get(), kPollIn, 0}};
    const int n = PollSockets(entries, 2, timeout);
    if (n == 0 && progress && !(timed && Clock::now() >= deadline)) continue;  // a new line due
    if (n <= 0 || entries[0].revents != 0) break;  // time is up, or Ctrl-C
    char chunk[16384];
    const ptrdiff_t got = ReceiveSome(socket.get(), chunk, sizeof chunk);
    if (got < 0) {
      const SocketError kind = ClassifySocketError(LastSocketError());
      if (kind == SocketError::kWouldBlock || kind == SocketError::kInterrupted) continue;
    }
    more = got > 0;
    // Byte by byte, as a receiver cuts frames: a marker always ends the record it is in.
    for (ptrdiff_t i = 0; i < got && (options.frames == 0 || records < options.frames); ++i) {
      pending.bytes.push_back(chunk[i]);
      if ((EndsWithMarker(pending.bytes) || pending.bytes.size() == kMaxPiece) && !save()) {
        return failed();
      }
    }
  }
  // Bytes cut off by the tracker's close are part of what it sent; those of a frame still
  // arriving when recording stops are not.
  if (!more && !pending.bytes.empty() && !save()) {
    return failed();
  }
  if (progress) std::fputs("\r\033[K", stderr);  // the summary takes the progress line's place
  if (!writer.Close(&error)) return Fail(error);
  std::fprintf(stderr, "zamu-tracker: recorded %llu frames (%llu bytes) to %s\n",
               static_cast<unsigned long long>(records), static_cast<unsigned long long>(bytes),
               options.file.c_str());
  return 0;
}

}  // namespace zamu
