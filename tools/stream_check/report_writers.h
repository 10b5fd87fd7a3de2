// The two forms of a check report on a stream.
//
// Text, for people: runs of good frames share a line ("frames 1-600 at bytes 0-76799: good, 5
// blobs"); every other frame, marker alone and warning has a line of its own (after the first
// ten of a kind, warnings and markers alone are only counted); then the summary, how the
// stream ended and a verdict line.
//
// JSON, for programs: one object a line for every frame and marker alone, then the summary:
//   {"frame":1,"offset":0,"bytes":128,"verdict":"good","count":5,"time":0.000153}
//   {"summary":{...},"verdict":"no fault","exit":0}
#ifndef ZAMU_TOOLS_STREAM_CHECK_REPORT_WRITERS_H_
#define ZAMU_TOOLS_STREAM_CHECK_REPORT_WRITERS_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/stream_check/stream_report.h"

namespace zamu {

class TextReportWriter : public ReportSink {
 public:
  // Warnings of one kind (and markers alone) shown one by one before they are only counted.
  static constexpr uint64_t kShownPerKind = 10;

  explicit TextReportWriter(std::ostream& out) : out_(out) {}

  void Frame(const FrameReport& report) override;
  void Finish(const StreamSummary& summary) override;

 private:
  struct GoodRun {
    uint64_t first = 0, last = 0;  // frame numbers
    uint64_t offset = 0, end = 0;  // first byte, one past the last
    int minBlobs = 0, maxBlobs = 0;
  };

  void EndRun();
  void WriteWarnings(const FrameReport& report);

  std::ostream& out_;
  bool inRun_ = false;
  GoodRun run_;
  uint64_t shown_[kWarningKinds] = {0, 0, 0, 0};
  uint64_t markersShown_ = 0;
  std::string line_;
};

class JsonReportWriter : public ReportSink {
 public:
  explicit JsonReportWriter(std::ostream& out) : out_(out) {}

  void Frame(const FrameReport& report) override;
  void Finish(const StreamSummary& summary) override;
  void Flush() override;

 private:
  std::ostream& out_;
  std::string pending_;  // lines not yet written
};

// The verdict line's words: "no fault" or "fault".
const char* VerdictWord(const StreamSummary& summary);

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_REPORT_WRITERS_H_
