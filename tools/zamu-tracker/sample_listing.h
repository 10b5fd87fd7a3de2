// dump --samples and check --samples: the report with every good frame's blobs. In text, one
// line a blob after a line with the frame's number, arrival time and offset:
//
//   frame 1 at 0.0334 s, byte 0: 2 blobs
//     id    1  x  0.5532  y  0.6966  dx  -0.1366  dy   0.0090  accel   0.0232
//     id    2  x  0.8019  y  0.5185  dx   0.0411  dy  -0.2047  accel   0.0610
//
// and every other frame (a fault, a marker alone), the warnings of a good frame and the summary
// as the text report says them. In JSON, the report's own lines, a good frame's object with its
// blobs added: {"frame":1,...,"time":0.033400,"samples":[{"id":1,"x":0.5532,...}]}.
// The listing sees the stream's bytes before the checker does (Take), and keeps only those of
// frames not yet reported.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "tools/stream_check/stream_report.h"

namespace zamu {

class SampleListing : public ReportSink {
 public:
  SampleListing(std::ostream& out, bool json);

  // The next bytes of the stream, before the checker is fed them.
  void Take(const uint8_t* bytes, size_t size);

  void Frame(const FrameReport& report) override;
  void Finish(const StreamSummary& summary) override;
  void Flush() override;

 private:
  // The frame's samples, from the bytes taken; false when they are not all there.
  bool SamplesOf(const FrameReport& report, const uint8_t** samples) const;
  void ListText(const FrameReport& report, const uint8_t* samples);
  // Writes what the JSON report wrote, `report`'s samples added to its good frame's object.
  void PassJson(const FrameReport* report, const uint8_t* samples);

  std::ostream& out_;
  const bool json_;
  std::ostringstream reported_;  // the JSON report's lines, before they go out
  std::unique_ptr<ReportSink> report_;
  std::string pending_;  // the stream's bytes from offset base_ on
  uint64_t base_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_SAMPLE_LISTING_H_
