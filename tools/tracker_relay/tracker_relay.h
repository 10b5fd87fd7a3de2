// zamu-tracker relay: reads trackers that speak the module's frame stream, puts their frames
// through the filter stage (bad positions dropped, placement, smoothing, prediction), makes
// the ids of several sources unique and serves one stream to any number of clients. Every
// frame a source brings sends one frame out, with the latest blobs of every source; a source
// whose connection is lost leaves the output at once.
#ifndef ZAMU_TOOLS_TRACKER_RELAY_TRACKER_RELAY_H_
#define ZAMU_TOOLS_TRACKER_RELAY_TRACKER_RELAY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/blob_filter/blob_id_book.h"
#include "tools/blob_filter/blob_stage.h"
#include "tools/event_loop/event_loop.h"
#include "tools/event_loop/frame_fanout.h"
#include "tools/tracker_relay/relay_source.h"

namespace zamu {

struct RelayOptions {
  struct Source {
    std::string host;
    uint16_t port = 0;
    std::optional<Placement> place;
  };
  std::vector<Source> sources;
  std::string bindAddress = "127.0.0.1";
  uint16_t port = 7000;  // 0: one the system picks
  std::optional<OneEuroParams> smooth;
  double predictSeconds = 0;
  double timeout = 2;  // seconds of silence after which a source's connection is dropped
  double seconds = 0;  // stop after this long; 0: until stopped
  bool verbose = false;
};

class TrackerRelay : public RelaySourceOwner {
 public:
  // "listening on ADDR:PORT" goes to `out`; warnings and the verbose log to `log`.
  TrackerRelay(RelayOptions options, std::ostream& out, std::ostream& log);
  ~TrackerRelay() override;

  bool Start(std::string* error);
  // Runs until `stopSignal` turns readable or the seconds have passed; with verbose on, prints each
  // source's totals.
  void Run(SocketHandle stopSignal);

  void OnSourceFrame(size_t index, std::vector<BlobSample>* samples,
                     RelayClock::time_point arrival) override;
  void OnSourceLost(size_t index) override;
  void Note(const std::string& text) override;

 private:
  struct Feed {
    std::unique_ptr<RelaySource> source;
    BlobStage stage;
    std::vector<BlobSample> latest;  // what the source shows now, renamed
    uint64_t nonFiniteReported = 0;
  };

  void SendOutput();
  int MillisecondsToNextTimer(std::optional<RelayClock::time_point> end) const;
  void PrintSummary();

  const RelayOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  EventLoop loop_;
  FrameFanout fanout_;
  std::vector<Feed> feeds_;
  std::optional<BlobIdBook> ids_;  // with several sources
  const RelayClock::time_point start_;
  std::vector<BlobSample> output_;  // scratch, kept for its capacity
  uint64_t framesOut_ = 0;
  bool warnedCap_ = false;
};

// The subcommand: a relay until `stopSignal` turns readable. The exit status.
int RunTrackerRelay(const RelayOptions& options, SocketHandle stopSignal);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TRACKER_RELAY_TRACKER_RELAY_H_
