#include "tools/zamu-host/xtra_path.h"

#include <unistd.h>

#include <climits>

namespace zamu {
namespace {

std::string NextToExecutable() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "zamu.xtra";
  std::string executable(path, static_cast<size_t>(length));
  size_t slash = executable.rfind('/');
  return executable.substr(0, slash + 1) + "zamu.xtra";
}

bool Exists(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string DefaultXtraPath() {
  std::string beside = NextToExecutable();
  if (Exists(beside)) return beside;
  if (Exists(ZAMU_XTRA_BUILD_PATH)) return ZAMU_XTRA_BUILD_PATH;
  return beside;
}

}  // namespace zamu
