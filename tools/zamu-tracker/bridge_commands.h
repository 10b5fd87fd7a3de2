// The commands that bring other trackers' blobs in (tuio, relay, touch): a table of their own
// beside the built-in commands. Both builds have all three; a build that left one out would
// name it in AbsentBridgeCommands, and asking for it would say so.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_

#include <vector>

#include "tools/zamu-tracker/command_line.h"

namespace zamu {

// This build's bridge commands, in the help's order.
const std::vector<CommandSpec>& BridgeCommands();

// The names of the bridge commands this build goes without: empty when it has them all.
const std::vector<const char*>& AbsentBridgeCommands();

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
