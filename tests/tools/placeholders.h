// A test table's texts hold placeholders such as "{ADDR}" for values known only when the case
// runs (a port the system chose, a temporary file): this fills them in.
#ifndef ZAMU_TESTS_TOOLS_PLACEHOLDERS_H_
#define ZAMU_TESTS_TOOLS_PLACEHOLDERS_H_

#include <string>
#include <utility>
#include <vector>

namespace zamu {

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// `text` with every placeholder of `values` replaced by its value.
inline std::string Filled(std::string text, const Placeholders& values) {
  for (const auto& [word, value] : values) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), value);
      at += value.size();
    }
  }
  return text;
}

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_PLACEHOLDERS_H_
