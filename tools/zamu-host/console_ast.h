// The parsed form of one console statement.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_AST_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_AST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zamu {
namespace console {

struct Expr {
  enum class Kind {
    kInteger,  // integer
    kFloat,    // number
    kString,   // text
    kSymbol,   // text: the name
    kVoid,
    kList,        // items: the elements
    kPropList,    // items: key, value, key, value ...
    kVariable,    // text: the name
    kNew,         // new()
    kProperty,    // target.text
    kMethodCall,  // target.text(items)
  };

  Kind kind = Kind::kVoid;
  int column = 1;  // where the expression starts; for kProperty and kMethodCall, the member name
  int32_t integer = 0;
  double number = 0;
  std::string text;
  std::unique_ptr<Expr> target;
  std::vector<std::unique_ptr<Expr>> items;
};

struct Statement {
  enum class Kind {
    kEmpty,          // blank or only a comment
    kPut,            // put value
    kAssign,         // name = value
    kPropertyWrite,  // target.name = value
    kEvaluate,       // value, for its effects (a method call)
    kIdle,           // idle [count]
    kRun,            // run seconds
  };

  Kind kind = Kind::kEmpty;
  int column = 1;  // where the statement starts
  std::string name;
  int nameColumn = 1;
  std::unique_ptr<Expr> target;
  std::unique_ptr<Expr> value;
  int64_t count = 1;
  double seconds = 0;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_AST_H_
