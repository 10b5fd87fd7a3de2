/*
 * Gives verdicts and warning kinds the fixed names that reports use, and reduces a stream's
 * summary to its warning total and exit status.
 */
#include "tools/stream_check/stream_report.h"

namespace zamu {

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kGood:
      return "good";
    case Verdict::kMarkerAlone:
      return "marker-alone";
    case Verdict::kCountMismatch:
      return "count-mismatch";
    case Verdict::kNoMarker:
      return "no-marker";
    case Verdict::kClosedMidFrame:
      return "closed-mid-frame";
    case Verdict::kOutOfMemory:
      return "out-of-memory";
  }
  // Reached only by a value outside the enum, since every enumerator returns above.
  return "good";
}

bool IsFault(Verdict verdict) {
  // Stated by exclusion, so a verdict added to the enum counts as a fault unless it is listed
  // here.
  return verdict != Verdict::kGood && verdict != Verdict::kMarkerAlone;
}

const char* WarningName(WarningKind kind) {
  switch (kind) {
    case WarningKind::kMarkerInSample:
      return "marker-in-sample";
    case WarningKind::kNotFinite:
      return "not-finite";
    case WarningKind::kOutsideUnit:
      return "outside-unit";
    case WarningKind::kRepeatedId:
      return "repeated-id";
  }
  return "not-finite";
}

uint64_t WarningTotal(const StreamSummary& summary) {
  uint64_t total = 0;
  for (uint64_t n : summary.warnings) total += n;
  return total;
}

int ExitStatusOf(const StreamSummary& summary) { return summary.fault ? 1 : 0; }

}  // namespace zamu
