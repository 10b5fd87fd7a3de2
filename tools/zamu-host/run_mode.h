// Run mode: one object streaming from trackers. It makes the object through the message
// table's new, sets ScriptObject to a printing script object and OnData to #onData, opens every
// address, starts the network thread and sends idle notifications; every delivered event is
// printed as one line (message-window notation, or JSON).
#ifndef ZAMU_TOOLS_ZAMU_HOST_RUN_MODE_H_
#define ZAMU_TOOLS_ZAMU_HOST_RUN_MODE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "stage/host.h"
#include "stage/module_library.h"
#include "tools/zamu-host/idle_pacer.h"

namespace zamu {

// Sees every event run mode delivers, after it was printed (zamu-host --view).
class DeliveryObserver {
 public:
  virtual ~DeliveryObserver() = default;
  // `address` is the one the event concerns: the Open a CMD 0 or CMD 1 answers, the
  // connection of a CMD 2 or CMD 3; empty when unknown.
  virtual void Delivered(stage::Host& host, HostValue event, int32_t cmd, int32_t cid,
                         uint64_t blobs, const std::string& address) = 0;
};

struct RunSettings {
  std::vector<std::string> addresses;
  bool json = false;
  std::optional<int64_t> count;    // stop after this many delivered events
  std::optional<double> duration;  // stop after this many seconds
  bool reconnect = false;
  bool changes = false;  // print blob changes instead of events
  DeliveryObserver* observer = nullptr;
  bool untilStopped = false;  // go on when no connection is left, until Ctrl-C or a limit
};

// Runs until the clock reports an interrupt, the duration or count is reached, or (without
// reconnect) no connection is left to deliver anything, or writing to `out` fails. Events go to
// `out`; failed Opens and the closing summary to `errors`. Answers the exit status: 0, or 1
// when the object could not be made, its network thread not started or `out` failed.
int RunEvents(stage::Host& host, stage::ModuleLibrary& module, const RunSettings& settings,
              std::ostream& out, std::ostream& errors, console::IdleClock& clock);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_RUN_MODE_H_
