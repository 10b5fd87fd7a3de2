// dump --samples and check --samples: the report with every good frame's blobs listed, one line
// a blob, after a line with the frame's number, arrival time and offset:
//
//   frame 1 at 0.0334 s, byte 0: 2 blobs
//     id    1  x  0.5532  y  0.6966  dx  -0.1366  dy   0.0090  accel   0.0232
//     id    2  x  0.8019  y  0.5185  dx   0.0411  dy  -0.2047  accel   0.0610
//
// Every other frame (a fault, a marker alone) goes to the report it wraps, and so do the
// warnings of a good frame; the report also writes the summary. The listing sees the stream's bytes
// before the checker does (Take), and keeps only those of frames not yet reported.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/stream_check/stream_report.h"

namespace zamu {

class SampleListing : public ReportSink {
 public:
  SampleListing(std::ostream& out, ReportSink* report) : out_(out), report_(report) {}

  // The next bytes of the stream, before the checker is fed them.
  void Take(const uint8_t* bytes, size_t size);

  void Frame(const FrameReport& report) override;
  void Finish(const StreamSummary& summary) override { report_->Finish(summary); }
  void Flush() override { report_->Flush(); }

 private:
  std::ostream& out_;
  ReportSink* report_;
  std::string pending_;  // the stream's bytes from offset base_ on
  uint64_t base_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_
