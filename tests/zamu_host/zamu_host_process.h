// Runs the zamu-host program for a test, and splits what it printed into lines.
#ifndef ZAMU_TESTS_ZAMU_HOST_ZAMU_HOST_PROCESS_H_
#define ZAMU_TESTS_ZAMU_HOST_ZAMU_HOST_PROCESS_H_

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tools/zamu_tracker_process.h"

namespace zamu {

inline const std::string kZamuHost = ZAMU_HOST_BINARY;
inline const std::string kXtra = ZAMU_XTRA_PATH;

// zamu-host with the xtra of this build, run to its end.
inline ProgramResult RunHost(std::vector<std::string> args) {
  args.insert(args.begin(), {"--xtra", kXtra});
  return RunProgram(kZamuHost, args, kPatience);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace zamu

#endif  // ZAMU_TESTS_ZAMU_HOST_ZAMU_HOST_PROCESS_H_
