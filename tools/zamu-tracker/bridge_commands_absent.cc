// A build without the bridges' libraries (the Windows build, until they are ported): no
// bridge commands, and their names, so that asking for one says it is not in this build.
#include "tools/zamu-tracker/bridge_commands.h"

namespace zamu {

const std::vector<CommandSpec>& BridgeCommands() {
  static const std::vector<CommandSpec> none;
  return none;
}

const std::vector<const char*>& AbsentBridgeCommands() {
  static const std::vector<const char*> names = {"tuio", "relay", "touch"};
  return names;
}

}  // namespace zamu
