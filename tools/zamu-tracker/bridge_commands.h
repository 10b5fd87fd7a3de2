// The commands that bring other trackers' blobs in (tuio, relay, touch): a table of their own
// beside the built-in commands, so that a build without their libraries leaves them out
// (bridge_commands_absent.cc) and says so, and a build that has them adds them by its sources.
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_

#include <vector>

#include "tools/zamu-tracker/command_line.h"

namespace zamu {

// This build's bridge commands, in the help's order.
const std::vector<CommandSpec>& BridgeCommands();

// The names of the bridge commands this build goes without: empty when it has them all.
const std::vector<const char*>& AbsentBridgeCommands();

namespace bridge_internal {
// touch, in the builds that have its library (touch_command.cc), or its name in those that do
// not (touch_command_absent.cc).
const std::vector<CommandSpec>& TouchCommands();
const std::vector<const char*>& AbsentTouchCommands();
}  // namespace bridge_internal

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_BRIDGE_COMMANDS_H_
