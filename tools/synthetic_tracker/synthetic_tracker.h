// A synthetic blob tracker that runs in-process: it listens on a TCP port and streams frames of
// moving blobs to every client, each client its own stream from its first frame. zamu-tracker
// serves with it; other programs embed it as a default tracker.
//
//   SyntheticTracker tracker;              // loopback, a free port, 5 blobs at 30 fps
//   std::string error;
//   if (!tracker.Start(&error)) ...;
//   Connect(tracker.address());           // "127.0.0.1:PORT"
//   tracker.Stop();                        // or let the destructor do it
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_TRACKER_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_TRACKER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "tools/synthetic_tracker/fault_kind.h"
#include "tools/synthetic_tracker/stream_server.h"

namespace zamu {

struct SyntheticTrackerOptions {
  std::string bindAddress = "127.0.0.1";        // numeric IPv4
  uint16_t port = 0;                            // 0: one the system picks
  int blobs = 5;                                // alive at a time, 0 to 255
  double fps = 30;                              // frames per second, more than 0
  FaultKind fault = FaultKind::kNone;           // see SyntheticStream for the bytes of each kind
  int goodFrames = 3;                           // well-formed frames before the fault
  bool drip = false;                            // one write per byte, spread over each frame's time
  uint64_t seed = 1;                            // client n's blobs come from seed + n
  std::function<void(const std::string&)> log;  // see StreamServerOptions; null: quiet
};

class SyntheticTracker {
 public:
  explicit SyntheticTracker(SyntheticTrackerOptions options = {});
  ~SyntheticTracker() = default;  // the server's destructor stops it

  SyntheticTracker(const SyntheticTracker&) = delete;
  SyntheticTracker& operator=(const SyntheticTracker&) = delete;

  // Listens and serves on its own threads. False, with the reason in *error, when it can't.
  // A tracker starts at most once.
  bool Start(std::string* error);
  bool portInUse() const { return server_.portInUse(); }
  // Closes the listener and every connection; returns once all threads have ended.
  void Stop() { server_.Stop(); }

  uint16_t port() const { return server_.port(); }
  std::string address() const { return server_.address(); }  // "ADDR:PORT"

 private:
  const SyntheticTrackerOptions options_;
  StreamServer server_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_SYNTHETIC_TRACKER_H_
