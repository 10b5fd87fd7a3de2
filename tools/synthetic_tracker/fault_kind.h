// The broken streams a test tracker can send, to try a receiver's failure handling.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_FAULT_KIND_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_FAULT_KIND_H_

#include <string>

namespace zamu {

enum class FaultKind {
  kNone,
  kCountMismatch,    // a frame whose count byte does not match its samples
  kNoMarker,         // more than 8192 bytes without an end marker
  kMarkerInSamples,  // a frame with the end marker inside its first sample
  kCutOff,           // half a frame, then the connection is closed
};

// The command-line name of a kind ("count-mismatch", ...; "none" for kNone).
const char* FaultName(FaultKind kind);

// Parses a command-line name; false for a name that is no kind.
bool ParseFaultKind(const std::string& name, FaultKind* kind);

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_FAULT_KIND_H_
