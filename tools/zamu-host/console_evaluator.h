// Evaluates console expressions against an Environment: literals become host values, v.NAME
// reads a property, v.NAME(ARGS) calls a method, new() makes an object.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_EVALUATOR_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_EVALUATOR_H_

#include <string>

#include "host/moa_types.h"
#include "tools/zamu-host/console_ast.h"
#include "tools/zamu-host/console_environment.h"
#include "tools/zamu-host/owned_value.h"

namespace zamu {
namespace console {

// Why an evaluation stopped.
struct EvalStop {
  enum class Kind {
    kNone,
    kAnswer,   // the object answered a non-zero code: the message window shows it as an error
    kFailure,  // the statement can't run: wrong kind of value, unknown name ...
  };
  Kind kind = Kind::kNone;
  MoaError code = 0;  // kAnswer
  std::string note;   // kAnswer: what the code means here, when that is known
  int column = 0;     // kFailure
  std::string message;
};

class Evaluator {
 public:
  explicit Evaluator(Environment& env) : env_(env) {}

  // The value of `expr` with a reference for the caller; false with *stop set.
  bool Evaluate(const Expr& expr, OwnedValue* value, EvalStop* stop);
  // Evaluates `expr` and checks it is an object, naming `member` in the message if not.
  bool EvaluateObject(const Expr& expr, const std::string& member, int column, OwnedValue* object,
                      EvalStop* stop);

 private:
  bool List(const Expr& expr, OwnedValue* value, EvalStop* stop);
  bool PropList(const Expr& expr, OwnedValue* value, EvalStop* stop);
  bool Property(const Expr& expr, OwnedValue* value, EvalStop* stop);
  bool MethodCall(const Expr& expr, OwnedValue* value, EvalStop* stop);
  bool New(const Expr& expr, OwnedValue* value, EvalStop* stop);

  static bool Fail(int column, std::string message, EvalStop* stop);
  static bool Answer(MoaError code, EvalStop* stop);

  Environment& env_;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_EVALUATOR_H_
