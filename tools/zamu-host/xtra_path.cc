#include "tools/zamu-host/xtra_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace zamu {
namespace {

// The running executable's directory with a trailing slash, or "" when it cannot be told.
std::string ExecutableDir() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string executable(path, static_cast<size_t>(length));
  return executable.substr(0, executable.rfind('/') + 1);
}

}  // namespace

std::vector<std::string> XtraCandidates(const std::string& executableDir, const char* environment,
                                        const std::string& buildPath) {
  if (environment != nullptr && *environment != '\0') return {environment};
  std::vector<std::string> candidates = {executableDir + "zamu.xtra",
                                         executableDir + "../lib/zamu/zamu.xtra"};
  if (!buildPath.empty()) candidates.push_back(buildPath);
  return candidates;
}

std::string FirstReadable(const std::vector<std::string>& candidates,
                          const std::function<bool(const std::string&)>& readable) {
  for (const std::string& candidate : candidates) {
    if (readable(candidate)) return candidate;
  }
  return candidates.empty() ? "zamu.xtra" : candidates.front();
}

std::string DefaultXtraPath() {
  return FirstReadable(
      XtraCandidates(ExecutableDir(), std::getenv("ZAMU_XTRA"), ZAMU_XTRA_BUILD_PATH),
      [](const std::string& path) { return ::access(path.c_str(), R_OK) == 0; });
}

}  // namespace zamu
