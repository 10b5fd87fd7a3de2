// A build without the touch tracker's library (the Windows build, so far): no touch command,
// and its name, so that asking for it says it is not in this build.
#include "tools/zamu-tracker/bridge_commands.h"

namespace zamu {
namespace bridge_internal {

const std::vector<CommandSpec>& TouchCommands() {
  static const std::vector<CommandSpec> none;
  return none;
}

const std::vector<const char*>& AbsentTouchCommands() {
  static const std::vector<const char*> names = {"touch"};
  return names;
}

}  // namespace bridge_internal
}  // namespace zamu
