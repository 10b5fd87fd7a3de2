// What zamu-tracker check and dump say about a tracker stream: a report per frame (its verdict,
// where it starts, what is wrong with it and the warnings about its samples) and a summary of
// the whole stream (counts, rate, gaps, how it ended).
#ifndef ZAMU_TOOLS_STREAM_CHECK_STREAM_REPORT_H_
#define ZAMU_TOOLS_STREAM_CHECK_STREAM_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zamu {

// What the receiver makes of the bytes up to an end marker (or up to the point where it gives
// up). Every verdict from kCountMismatch on closes the connection.
enum class Verdict {
  kGood,            // a frame whose size matches its count: one CMD 3 event
  kMarkerAlone,     // an end marker with no frame before it: skipped, no event
  kCountMismatch,   // count N but M sample bytes: frame dropped, connection closed
  kNoMarker,        // no end marker within 8192 bytes: connection closed
  kClosedMidFrame,  // the connection closed (the input ended) inside a frame: frame dropped
  kOutOfMemory,     // the receiver could not get memory for the frame: connection closed
};

// The name used in JSON and in the tests: "good", "marker-alone", "count-mismatch", "no-marker",
// "closed-mid-frame", "out-of-memory".
const char* VerdictName(Verdict verdict);

// True for the verdicts that end the stream for the module.
bool IsFault(Verdict verdict);

enum class WarningKind {
  kMarkerInSample,  // a sample's bytes hold the end marker: the receiver cuts the frame there
  kNotFinite,       // a float field is NaN or infinite
  kOutsideUnit,     // x or y outside [0, 1]: allowed by the format, unexpected by scripts
  kRepeatedId,      // one id on more than one sample of a frame
};
inline constexpr int kWarningKinds = 4;

// "marker-in-sample", "not-finite", "outside-unit", "repeated-id".
const char* WarningName(WarningKind kind);

struct Warning {
  WarningKind kind = WarningKind::kNotFinite;
  int sample = 0;     // 1-based number of the sample in its frame
  int32_t id = 0;     // that sample's id
  std::string field;  // "x", "accel", "x, y" ...; empty when the warning is about the id
  std::string text;   // one sentence for people
};

struct FrameReport {
  Verdict verdict = Verdict::kGood;
  uint64_t frame = 0;             // 1-based among the frames the receiver cut; 0 for a marker alone
  uint64_t offset = 0;            // stream offset of the frame's first byte
  uint64_t bytes = 0;             // bytes the receiver took for it, end marker included
  int count = 0;                  // the count byte (0 when the frame has no byte before its marker)
  int64_t sampleBytes = 0;        // bytes between the 4-byte head and the marker
  std::optional<double> seconds;  // arrival of its last byte, counted from the connect
  std::string text;               // the verdict as a phrase: "count 6 but 120 sample bytes"
  std::vector<std::string> details;  // what the bytes look like and what to do about it
  std::vector<Warning> warnings;
};

// Arrival gaps between consecutive good frames, in seconds.
struct GapFigures {
  double median = 0;
  double p99 = 0;
  double max = 0;
};

struct StreamSummary {
  uint64_t frames = 0;        // good frames
  uint64_t markersAlone = 0;  // markers with no frame before them
  uint64_t bytes = 0;         // bytes examined (the stream up to the end or the fault)
  uint64_t blobs = 0;         // samples over all good frames
  int maxBlobs = 0;
  uint64_t warnings[kWarningKinds] = {0, 0, 0, 0};
  // Only when arrival times are known and at least two good frames came.
  std::optional<double> framesPerSecond;
  std::optional<double> bytesPerSecond;
  std::optional<GapFigures> gaps;
  std::optional<FrameReport> fault;  // the frame that closed the stream
  std::string end;                   // how the stream ended, as a phrase
  bool timed = false;                // arrival times were known
};

uint64_t WarningTotal(const StreamSummary& summary);

// Receives the reports as they are made: frames in stream order, then the summary once.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Frame(const FrameReport& report) = 0;
  virtual void Finish(const StreamSummary& summary) = 0;
  // The checker has taken a run of bytes: what the sink holds back should go out now.
  virtual void Flush() {}
};

// The exit status for a finished stream: 0 no fault, 1 a fault closed the stream.
int ExitStatusOf(const StreamSummary& summary);

}  // namespace zamu

#endif  // ZAMU_TOOLS_STREAM_CHECK_STREAM_REPORT_H_
