// The commands that bring other trackers' blobs in (tuio, relay, touch): a table of their own
// beside the built-in commands. Both builds have all three.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_

#include <vector>

#include "tools/zamu-tracker/command_line.h"

namespace zamu {

// This build's bridge commands, in the help's order.
const std::vector<CommandSpec>& BridgeCommands();

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
