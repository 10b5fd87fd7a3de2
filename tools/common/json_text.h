// JSON string literals and numbers, for every tool that writes JSON (zamu-host --json and its page,
// zamu-tracker check --json). The output is always valid JSON, whatever bytes the text holds.
#ifndef ZAMU_TOOLS_COMMON_JSON_TEXT_H_
#define ZAMU_TOOLS_COMMON_JSON_TEXT_H_

#include <string>

namespace zamu {

// Appends `text` as a JSON string, quotes included: '"' and '\' escaped, the control bytes as
// \b \f \n \r \t or \u00XX, valid UTF-8 as it stands, and each byte that is no part of a valid
// UTF-8 sequence as \ufffd (the replacement character).
void AppendJsonString(std::string* out, const std::string& text);
std::string JsonString(const std::string& text);

// Appends a number as JSON: the shortest text that reads back as the same value, as a float
// when the value is one (0.1f gives "0.1"), and null for NaN and the infinities, which JSON
// cannot hold.
void AppendJsonNumber(std::string* out, double number);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_JSON_TEXT_H_
