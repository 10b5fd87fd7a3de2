/*
 * Puts off starting the tracker until the first Address call, then answers each later call from
 * the remembered outcome.
 */
#include "tools/zamu-host/embedded_tracker.h"

#include "tools/synthetic_tracker/synthetic_tracker.h"

namespace zamu {

struct EmbeddedTracker::Impl {
  SyntheticTracker tracker;
  bool tried = false;  // a tracker starts at most once; a failure is kept
  bool started = false;
  std::string failure;
};

EmbeddedTracker::EmbeddedTracker() : impl_(std::make_unique<Impl>()) {}
EmbeddedTracker::~EmbeddedTracker() = default;

bool EmbeddedTracker::Address(std::string* address, std::string* error) {
  if (!impl_->tried) {
    impl_->tried = true;
    // Start puts its reason into the kept string, so a call after a failure repeats the same
    // message without another try.
    impl_->started = impl_->tracker.Start(&impl_->failure);
  }
  if (!impl_->started) {
    *error = "the built-in tracker did not start: " + impl_->failure;
    return false;
  }
  *address = impl_->tracker.address();
  return true;
}

}  // namespace zamu
