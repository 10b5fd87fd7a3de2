// Where zamu-host finds the xtra when --xtra does not say.
#ifndef ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_
#define ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_

#include <functional>
#include <string>
#include <vector>

namespace zamu {

// The places to look, in order: $ZAMU_XTRA when set and not empty (then it is the only one),
// zamu.xtra beside the executable, ../lib/zamu/zamu.xtra from the executable's directory (an
// installed tree), and the xtra of the build that made the executable. On Windows the file is
// zamu.x32.
std::vector<std::string> XtraCandidates(const std::string& executableDir, const char* environment,
                                        const std::string& buildPath);

// The first candidate that `readable` accepts, else the first candidate (so that a message
// can name it).
std::string FirstReadable(const std::vector<std::string>& candidates,
                          const std::function<bool(const std::string&)>& readable);

// XtraCandidates for the running executable and $ZAMU_XTRA.
std::vector<std::string> DefaultXtraCandidates();

// True when the file can be read.
bool XtraReadable(const std::string& path);

// What zamu-host says when no candidate can be read: every place it looked and how to name
// another (--xtra, ZAMU_XTRA). `fromEnvironment`: the one candidate came from ZAMU_XTRA.
std::string NoXtraMessage(const std::vector<std::string>& candidates, bool fromEnvironment);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_XTRA_PATH_H_
