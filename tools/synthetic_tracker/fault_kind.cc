/*
 * Converts fault kinds to command-line names and back, with the switch in FaultName as the single
 * source of both directions.
 */
#include "tools/synthetic_tracker/fault_kind.h"

namespace zamu {
namespace {

// ParseFaultKind tries just these entries, so a new kind must be added here as well as to the
// switch.
constexpr FaultKind kKinds[] = {FaultKind::kNone, FaultKind::kCountMismatch, FaultKind::kNoMarker,
                                FaultKind::kMarkerInSamples, FaultKind::kCutOff};

}  // namespace

const char* FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNone:
      return "none";
    case FaultKind::kCountMismatch:
      return "count-mismatch";
    case FaultKind::kNoMarker:
      return "no-marker";
    case FaultKind::kMarkerInSamples:
      return "marker-in-samples";
    case FaultKind::kCutOff:
      return "cut-off";
  }
  return "none";
}

bool ParseFaultKind(const std::string& name, FaultKind* kind) {
  for (FaultKind k : kKinds) {
    if (name == FaultName(k)) {
      *kind = k;
      return true;
    }
  }
  // *kind is left untouched here.
  return false;
}

}  // namespace zamu
