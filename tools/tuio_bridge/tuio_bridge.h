// zamu-tracker tuio: takes TUIO 1.1 and 2.0 in on UDP or TCP ports and serves every source as a
// stream of tracker frames on a TCP port of its own, to any number of clients.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_BRIDGE_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_BRIDGE_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/blob_filter/one_euro_filter.h"
#include "tools/event_loop/event_loop.h"
#include "tools/event_loop/frame_fanout.h"
#include "tools/tuio_bridge/listen_address.h"
#include "tools/tuio_bridge/tuio_decoder.h"
#include "tools/tuio_bridge/tuio_input.h"
#include "tools/tuio_bridge/tuio_profile.h"
#include "tools/tuio_bridge/tuio_source_state.h"

namespace zamu {

struct TuioBridgeOptions {
  std::vector<ListenAddress> listens;     // none given: UDP on 127.0.0.1:3333
  std::string bindAddress = "127.0.0.1";  // where the frame servers listen
  uint16_t port = 7000;                   // the first source's; 0: each takes a free one
  TuioProfileSet profiles = TuioProfileSet::All();
  double timeout = 2;  // seconds of silence before the empty frame
  bool verbose = false;
  std::optional<OneEuroParams> smooth;  // each source's frames through the 1€ filter
};

class TuioBridge {
 public:
  // The mapping of sources to ports goes to `out`; warnings and the verbose log to `log`.
  TuioBridge(TuioBridgeOptions options, std::ostream& out, std::ostream& log);
  ~TuioBridge();

  TuioBridge(const TuioBridge&) = delete;
  TuioBridge& operator=(const TuioBridge&) = delete;

  // Opens every listen port and every listen port's first frame server, and prints the mapping.
  bool Start(std::string* error);
  // Runs until `stopSignal` turns readable. With verbose on, or after a warning, prints what each
  // port took in.
  void Run(SocketHandle stopSignal);

 private:
  using Clock = std::chrono::steady_clock;
  struct Source;
  struct Input;

  void OnPacket(Input* input, char* data, size_t size);
  void CountBad(Input* input, BadPacket why);
  // The source of that name, made on its first packet; null, with *why, when it cannot be.
  Source* SourceFor(Input* input, const std::string& name, BadPacket* why);
  void CountUnserved(Input* input, unsigned kinds);
  std::unique_ptr<Source> MakeSource(const std::string& what, std::string* error);
  void ExpireQuietSources();
  int MillisecondsToNextExpiry() const;
  Clock::duration Timeout() const;     // options_.timeout
  void Note(const std::string& text);  // for -v
  void Warn(const std::string& text);  // always; the totals are then printed at the end
  void PrintSummary();

  const TuioBridgeOptions options_;
  std::ostream& out_;
  std::ostream& log_;
  EventLoop loop_;
  TuioDecoder decoder_;
  UnsentBudget unsentBudget_;  // before inputs_: their clients give theirs back as they go
  std::vector<std::unique_ptr<Input>> inputs_;
  uint32_t nextPort_ = 0;  // for sources found later; 0 with --port 0
  // Scratch, kept for its capacity: what a packet said, its source's frame and its bytes.
  TuioPacket packet_;
  std::vector<BlobSample> frame_;
  std::string frameBytes_;
  bool warned_ = false;
};

// The subcommand: a bridge until `stopSignal` turns readable. The exit status.
int RunTuioBridge(const TuioBridgeOptions& options, SocketHandle stopSignal);

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_BRIDGE_H_
