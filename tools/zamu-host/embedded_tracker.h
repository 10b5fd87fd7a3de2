// The synthetic tracker that zamu-host starts in its own process when it is given no address
// (run mode) or when a console statement first names `tracker`.
#ifndef ZAMU_TOOLS_ZAMU_HOST_EMBEDDED_TRACKER_H_
#define ZAMU_TOOLS_ZAMU_HOST_EMBEDDED_TRACKER_H_

#include <memory>
#include <string>

namespace zamu {

class EmbeddedTracker {
 public:
  EmbeddedTracker();
  ~EmbeddedTracker();  // stops the tracker
  EmbeddedTracker(const EmbeddedTracker&) = delete;
  EmbeddedTracker& operator=(const EmbeddedTracker&) = delete;

  // Starts it on a free loopback port the first time; its "127.0.0.1:PORT" in *address. False
  // with the reason in *error when it can't start (or this build has no synthetic tracker).
  bool Address(std::string* address, std::string* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_EMBEDDED_TRACKER_H_
