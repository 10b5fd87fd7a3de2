// Checks a tracker stream as the module receives it: the bytes go, run by run as they arrived,
// through the tracker library's own frame cutter, and every frame it cuts, every marker alone
// and the fault that closes the stream become reports for a sink, with the sample warnings,
// the rate and an explanation of the fault. A fault is explained from the bytes around it, so
// the checker keeps reading a little after it (up to kBytesAfterFault) before it is done.
//
//   TextReportWriter writer(std::cout);
//   StreamChecker checker(&writer, 0);
//   while (!checker.Done() && (n = read(...)) > 0) checker.Feed(buf, n, secondsSinceConnect);
//   int status = ExitStatusOf(checker.Finish(StreamEnd::kPeerClosed, "the tracker closed"));
#ifndef ZAMU_TOOLS_STREAM_CHECK_STREAM_CHECKER_H_
#define ZAMU_TOOLS_STREAM_CHECK_STREAM_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/stream_check/stream_rate.h"
#include "tools/stream_check/stream_report.h"
#include "tracker/buffer_basic.h"
#include "tracker/frame_cutter.h"

namespace zamu {

// How the input of a check ended.
enum class StreamEnd {
  kPeerClosed,  // the tracker closed the connection: an unfinished frame is a fault
  kInputEnded,  // a file or pipe ended: likewise
  kStopped,     // the check stopped it (time, frame limit, Ctrl-C): an unfinished frame is not
};

class StreamChecker {
 public:
  // Bytes read after a fault to explain it: enough for the rest of the largest frame and the
  // next frame's start.
  static constexpr size_t kBytesAfterFault = 16384;

  // Reports go to `sink` (not owned). frameLimit > 0: done after that many good frames.
  StreamChecker(ReportSink* sink, uint64_t frameLimit);
  StreamChecker(const StreamChecker&) = delete;
  StreamChecker& operator=(const StreamChecker&) = delete;

  // The next bytes of the stream, and when they arrived (seconds since the connect), if known.
  void Feed(const uint8_t* data, size_t size, std::optional<double> seconds);

  // True when more bytes would change nothing: the frame limit was reached, or a fault closed
  // the stream and enough bytes after it were seen.
  bool Done() const;
  bool Faulted() const { return close_.has_value(); }

  // Reports the fault or the unfinished frame, if any, then the summary; `how` says why the
  // input ended ("the tracker closed the connection"). Call once.
  const StreamSummary& Finish(StreamEnd end, const std::string& how);

 private:
  struct CutSink;
  friend struct CutSink;

  bool OnFrame(int32_t count, const uint8_t* samples, int64_t offset);
  void OnEmptyMarker(int64_t offset);
  void OnClose(const StreamClose& close);
  void ReportFault(Verdict verdict, FrameReport* report);

  ReportSink* const sink_;
  const uint64_t frameLimit_;
  BUFFER_BASIC buffer_;
  FrameCutter cutter_;
  std::optional<double> now_;  // arrival of the run being cut
  bool timed_ = false;         // some run came with a time
  bool limitReached_ = false;
  std::optional<StreamClose> close_;
  std::optional<double> closeSeconds_;
  uint64_t fed_ = 0;         // stream bytes fed
  uint64_t frameStart_ = 0;  // where the next frame begins: after the last cut marker
  std::string tail_;         // stream bytes from tailOffset_ to fed_
  uint64_t tailOffset_ = 0;
  FrameReport report_;  // reused for every good frame
  StreamSummary summary_;
  StreamRate rate_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_STREAM_CHECKER_H_
