// A small JSON reader for checking the tools' JSON output (zamu-host --json, check --json and
// the others): numbers keep their spelling so a test can check how they were written, and
// object members keep their order.
#ifndef ZAMU_TESTS_SUPPORT_JSON_READER_H_
#define ZAMU_TESTS_SUPPORT_JSON_READER_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zamu {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's text, or a number's spelling
  double number = 0;
  std::vector<Json> elements;
  std::vector<std::pair<std::string, Json>> members;

  // The member named `key`, or null.
  const Json* Find(const std::string& key) const;
  std::vector<std::string> Keys() const;
};

// False for text that is not exactly one JSON value (surrounding spaces allowed).
bool ParseJson(const std::string& text, Json* value);

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_JSON_READER_H_
