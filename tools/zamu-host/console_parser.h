// Parses one console statement:
//   put EXPR | NAME = EXPR | EXPR.NAME = EXPR | EXPR | idle [N] | run SECONDS | (blank)
// where EXPR is a literal (42, -1.5, "text", #name, void, [1, "a"], [#key: 1], [:]), a
// variable, new(), EXPR.NAME or EXPR.NAME(ARGS). Keywords and names ignore case; "--" starts a
// comment that runs to the end of the statement.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_PARSER_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_PARSER_H_

#include <string>
#include <string_view>

#include "tools/zamu-host/console_ast.h"

namespace zamu {
namespace console {

// Bounds that keep a statement from running away (idle counts, run times, nesting).
inline constexpr int64_t kMaxIdleCount = 1000000;
inline constexpr double kMaxRunSeconds = 3600;
inline constexpr int kMaxNesting = 64;

struct ParseError {
  int column = 0;  // 0: no error
  std::string message;
};

// False with *error set when `text` is no statement.
bool ParseStatement(std::string_view text, Statement* statement, ParseError* error);

// Lower-case copy, for comparing names and keywords without regard to case.
std::string Lowered(std::string_view name);

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_PARSER_H_
