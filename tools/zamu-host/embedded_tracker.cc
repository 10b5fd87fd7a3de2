#include "tools/zamu-host/embedded_tracker.h"

#ifdef ZAMU_HOST_HAS_SYNTHETIC_TRACKER
#include "tools/zamu-tracker/synthetic_tracker.h"
#endif

namespace zamu {

#ifdef ZAMU_HOST_HAS_SYNTHETIC_TRACKER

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
    impl_->started = impl_->tracker.Start(&impl_->failure);
  }
  if (!impl_->started) {
    *error = "the built-in tracker did not start: " + impl_->failure;
    return false;
  }
  *address = impl_->tracker.address();
  return true;
}

#else

struct EmbeddedTracker::Impl {};

EmbeddedTracker::EmbeddedTracker() = default;
EmbeddedTracker::~EmbeddedTracker() = default;

bool EmbeddedTracker::Address(std::string*, std::string* error) {
  *error = "this zamu-host was built without the synthetic tracker";
  return false;
}

#endif

}  // namespace zamu
