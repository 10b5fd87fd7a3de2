// zamu-tracker check and dump: a tracker stream cut as the module cuts it, with a report of
// every frame, the warnings, the pace and the verdict (see tools/stream_check). check reads a
// live tracker, dump a recording or raw bytes from standard input.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_CHECK_COMMANDS_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_CHECK_COMMANDS_H_

#include <cstdint>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

struct CheckArgs {
  std::string host;
  uint16_t port = 0;
  double seconds = 10;  // how long to listen at most
  uint64_t frames = 0;  // 0: no frame limit
  bool json = false;
  bool samples = false;  // list every good frame's blobs (text only)
};

struct DumpArgs {
  std::string file;  // a recording, or "-" for raw bytes from standard input
  uint64_t frames = 0;
  bool json = false;
  bool samples = false;
};

// Both answer the exit status: 0 no fault, 1 a fault closed the stream or the input could not
// be read (with a message on stderr). They end early when `stop` turns readable.
int RunCheck(const CheckArgs& args, SocketHandle stop);
int RunDump(const DumpArgs& args, SocketHandle stop);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_CHECK_COMMANDS_H_
