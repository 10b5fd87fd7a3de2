/*
 * Splits one set of tracker options between a stream server and a factory that makes a separate
 * frame stream for each connection. The constructor only wires these up; Start() checks the ranges
 * and then hands over to the server.
 */
#include "tools/synthetic_tracker/synthetic_tracker.h"

#include <memory>
#include <utility>

#include "tools/synthetic_tracker/synthetic_stream.h"

namespace zamu {
namespace {

StreamServerOptions ServerOptions(const SyntheticTrackerOptions& options) {
  StreamServerOptions server;
  server.bindAddress = options.bindAddress;
  server.port = options.port;
  server.drip = options.drip;
  server.log = options.log;
  return server;
}

StreamSourceFactory StreamFactory(const SyntheticTrackerOptions& options) {
  SyntheticStreamOptions stream;
  stream.blobs = options.blobs;
  stream.fps = options.fps;
  stream.fault = options.fault;
  stream.goodFrames = options.goodFrames;
  const uint64_t seed = options.seed;
  // Captures copies, so it needs no SyntheticTrackerOptions later; with seed 1, connection 3 gets
  // seed 4.
  return [stream, seed](uint64_t connection) -> std::unique_ptr<StreamSource> {
    return std::make_unique<SyntheticStream>(stream, seed + connection);
  };
}

}  // namespace

SyntheticTracker::SyntheticTracker(SyntheticTrackerOptions options)
    : options_(std::move(options)), server_(ServerOptions(options_), StreamFactory(options_)) {}

bool SyntheticTracker::Start(std::string* error) {
  // !(fps > 0) also turns away NaN, which fps <= 0 would let through.
  if (options_.blobs < 0 || options_.blobs > 255 || !(options_.fps > 0) ||
      options_.goodFrames < 0) {
    *error = "blobs must be 0 to 255, fps more than 0 and good frames not negative";
    return false;
  }
  return server_.Start(error);
}

}  // namespace zamu
