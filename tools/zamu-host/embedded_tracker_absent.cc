// A build without the synthetic tracker (the Windows one): every tracker needs an address.
#include "tools/zamu-host/embedded_tracker.h"

namespace zamu {

struct EmbeddedTracker::Impl {};

EmbeddedTracker::EmbeddedTracker() = default;
EmbeddedTracker::~EmbeddedTracker() = default;

bool EmbeddedTracker::Address(std::string*, std::string* error) {
  *error = "this build has no built-in tracker; give a tracker's address";
  return false;
}

}  // namespace zamu
