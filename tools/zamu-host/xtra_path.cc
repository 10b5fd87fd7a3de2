/*
 * Lists the places where the xtra may lie, picks the first readable one and words the message for
 * when there is none. The platform branches supply the file name, the executable's directory and
 * the read test. XtraCandidates and FirstReadable get the directory, environment value and read
 * test as arguments, so they can run without touching the system; DefaultXtraCandidates fills in
 * the real values.
 */
#include "tools/zamu-host/xtra_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>

namespace zamu {
namespace {

#if defined(_WIN32)
constexpr char kXtraFile[] = "zamu.x32";

// The running executable's directory with a trailing separator, or "" when it cannot be told.
std::string ExecutableDir() {
  char path[MAX_PATH];
  DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means the path was cut off.
  if (length == 0 || length >= sizeof path) return "";
  std::string executable(path, length);
  // Keeps the separator; without one, npos + 1 wraps to 0 and the result is "".
  return executable.substr(0, executable.find_last_of("/\\") + 1);
}

bool Readable(const std::string& path) { return ::_access(path.c_str(), 4) == 0; }
#else
constexpr char kXtraFile[] = "zamu.xtra";

// The running executable's directory with a trailing slash, or "" when it cannot be told.
std::string ExecutableDir() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string below is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string executable(path, static_cast<size_t>(length));
  return executable.substr(0, executable.rfind('/') + 1);
}

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }
#endif

}  // namespace

std::vector<std::string> XtraCandidates(const std::string& executableDir, const char* environment,
                                        const std::string& buildPath) {
  // Returning here means that an unreadable ZAMU_XTRA is never replaced by another place.
  if (environment != nullptr && *environment != '\0') return {environment};
  // With an empty executableDir both paths become relative to the current directory.
  std::vector<std::string> candidates = {executableDir + kXtraFile,
                                         executableDir + "../lib/zamu/" + kXtraFile};
  if (!buildPath.empty()) candidates.push_back(buildPath);
  return candidates;
}

std::string FirstReadable(const std::vector<std::string>& candidates,
                          const std::function<bool(const std::string&)>& readable) {
  for (const std::string& candidate : candidates) {
    if (readable(candidate)) return candidate;
  }
  // An empty list still gives a usable name, the bare file name.
  return candidates.empty() ? kXtraFile : candidates.front();
}

std::vector<std::string> DefaultXtraCandidates() {
  return XtraCandidates(ExecutableDir(), std::getenv("ZAMU_XTRA"), ZAMU_XTRA_BUILD_PATH);
}

bool XtraReadable(const std::string& path) { return Readable(path); }

std::string NoXtraMessage(const std::vector<std::string>& candidates, bool fromEnvironment) {
  // The size test also guards front() against an empty list.
  if (fromEnvironment && candidates.size() == 1) {
    return "no xtra to load: ZAMU_XTRA names " + candidates.front() +
           ", which cannot be read; name another with ZAMU_XTRA or --xtra PATH, or unset "
           "ZAMU_XTRA to look beside zamu-host";
  }
  std::string text = "no xtra to load: none of these can be read:";
  for (const std::string& candidate : candidates) text += "\n  " + candidate;
  return text + "\nname the xtra with --xtra PATH or the environment variable ZAMU_XTRA";
}

}  // namespace zamu
