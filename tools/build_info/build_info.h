// What the tools say for --version: the project's version and the commit they were built from.
#ifndef ZAMU_TOOLS_BUILD_INFO_BUILD_INFO_H_
#define ZAMU_TOOLS_BUILD_INFO_BUILD_INFO_H_

#include <string>

namespace zamu {

// "PROGRAM VERSION (commit COMMIT)\n", e.g. "zamu-host 0.2.0 (commit 3de1cbf2a9c1)\n".
std::string VersionLine(const std::string& program);

}  // namespace zamu

#endif  // ZAMU_TOOLS_BUILD_INFO_BUILD_INFO_H_
