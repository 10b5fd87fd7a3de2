/*
 * ZAMU_VERSION and ZAMU_COMMIT must be string literals, because adjacency joins them to the text.
 */
#include "tools/build_info/build_info.h"

#include "build_info_values.h"

namespace zamu {

std::string VersionLine(const std::string& program) {
  return program + " " ZAMU_VERSION " (commit " ZAMU_COMMIT ")\n";
}

}  // namespace zamu
