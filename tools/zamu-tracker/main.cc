// zamu-tracker: a tracker server for testing (synthetic, faulty or replayed streams) and a
// recorder of tracker streams.
#include <string>
#include <vector>

#include "tools/zamu-tracker/tracker_commands.h"

int main(int argc, char** argv) {
  return zamu::RunZamuTracker(std::vector<std::string>(argv + 1, argv + argc));
}
