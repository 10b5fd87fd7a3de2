/*
 * Walks an expression tree recursively and turns each node into a host value held by an
 * OwnedValue. Children are evaluated left to right, and the first one that fails ends the whole
 * walk with false. The reason travels in EvalStop, filled by Fail() when the statement can't run
 * and by Answer() when the object returned a non-zero code. Lists and calls collect all their
 * children before handing any of them to the host, so a failing child never leaves the host with
 * half a list.
 */
#include "tools/zamu-host/console_evaluator.h"

#include <utility>
#include <vector>

#include "tools/zamu-host/console_vocabulary.h"
#include "tools/zamu-host/result_code_names.h"

namespace zamu {
namespace console {
namespace {

// A value's printed form, cut short for messages.
std::string Brief(stage::Host& host, HostValue value) {
  // Counted in bytes, dots included: a text of 41 bytes keeps its first 37 and gains "...", which
  // makes 40 again, while one of exactly 40 stays whole.
  constexpr size_t kLongest = 40;
  std::string text = host.Print(value);
  if (text.size() > kLongest) text = text.substr(0, kLongest - 3) + "...";
  return text;
}

}  // namespace

// The result is false in every case, so that a caller can set the reason and leave in one return
// statement. Answer() works the same way.
bool Evaluator::Fail(int column, std::string message, EvalStop* stop) {
  stop->kind = EvalStop::Kind::kFailure;
  stop->column = column;
  stop->message = std::move(message);
  return false;
}

// The note is left as it is, because Property() fills it before calling here.
bool Evaluator::Answer(MoaError code, EvalStop* stop) {
  stop->kind = EvalStop::Kind::kAnswer;
  stop->code = code;
  return false;
}

bool Evaluator::Evaluate(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  stage::Host& host = env_.host();
  switch (expr.kind) {
    case Expr::Kind::kInteger:
      *value = OwnedValue(host, host.Integer(expr.integer));
      return true;
    case Expr::Kind::kFloat:
      *value = OwnedValue(host, host.Float(expr.number));
      return true;
    case Expr::Kind::kString:
      *value = OwnedValue(host, host.String(expr.text));
      return true;
    case Expr::Kind::kSymbol:
      *value = env_.MakeSymbol(expr.text);
      return true;
    case Expr::Kind::kVoid:
      *value = OwnedValue(host, kEmptyValue);
      return true;
    case Expr::Kind::kList:
      return List(expr, value, stop);
    case Expr::Kind::kPropList:
      return PropList(expr, value, stop);
    case Expr::Kind::kVariable: {
      std::string error;
      if (!env_.Lookup(expr.text, value, &error)) return Fail(expr.column, error, stop);
      return true;
    }
    case Expr::Kind::kNew:
      return New(expr, value, stop);
    case Expr::Kind::kProperty:
      return Property(expr, value, stop);
    case Expr::Kind::kMethodCall:
      return MethodCall(expr, value, stop);
  }
  // Every listed kind returns inside the switch, so this is reached only by a value outside the
  // enum.
  return Fail(expr.column, "unknown kind of expression", stop);
}

// The expression is evaluated in full before its kind is checked, so any calls inside it have
// already run when the check fails. The column is the caller's: Property() and MethodCall() pass
// that of the member name, not of the object.
bool Evaluator::EvaluateObject(const Expr& expr, const std::string& member, int column,
                               OwnedValue* object, EvalStop* stop) {
  if (!Evaluate(expr, object, stop)) return false;
  stage::Host& host = env_.host();
  if (host.KindOf(object->get()) != stage::ValueKind::kObject) {
    return Fail(
        column,
        "'." + member + "' needs an object made with new(), not " + Brief(host, object->get()),
        stop);
  }
  return true;
}

bool Evaluator::List(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  std::vector<OwnedValue> elements;
  for (const auto& item : expr.items) {
    OwnedValue element;
    if (!Evaluate(*item, &element, stop)) return false;
    elements.push_back(std::move(element));
  }
  std::vector<HostValue> given;
  // Each element gives up its reference only now, when no later element can fail any more.
  for (OwnedValue& element : elements) given.push_back(element.Give());
  *value = OwnedValue(env_.host(), env_.host().List(std::move(given)));
  return true;
}

bool Evaluator::PropList(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  std::vector<OwnedValue> parts;  // key, value, key, value ...
  for (const auto& item : expr.items) {
    OwnedValue part;
    if (!Evaluate(*item, &part, stop)) return false;
    parts.push_back(std::move(part));
  }
  std::vector<std::pair<HostValue, HostValue>> entries;
  // The parser stores a property list flat, so [#a: 1, #b: 2] arrives as four items and becomes
  // two entries. [:] has no items and becomes an empty property list.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    HostValue key = parts[i].Give();
    entries.emplace_back(key, parts[i + 1].Give());
  }
  *value = OwnedValue(env_.host(), env_.host().PropList(std::move(entries)));
  return true;
}

bool Evaluator::Property(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  OwnedValue object;
  if (!EvaluateObject(*expr.target, expr.text, expr.column, &object, stop)) return false;
  // Starts as the empty value and is wrapped before the code is looked at, so whatever the host
  // stored is owned on the failing path too.
  HostValue out = kEmptyValue;
  MoaError code = env_.host().ReadProperty(object.get(), expr.text, &out);
  *value = OwnedValue(env_.host(), out);
  if (code == 0) return true;
  if (code == kErrNoSuchProperty) stop->note = PropertyAccessNote(expr.text, true);
  return Answer(code, stop);
}

// The object is evaluated before the arguments and stays held by its OwnedValue until the call has
// returned, even if it came from a temporary such as new().
bool Evaluator::MethodCall(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  OwnedValue object;
  if (!EvaluateObject(*expr.target, expr.text, expr.column, &object, stop)) return false;
  std::vector<OwnedValue> args;
  for (const auto& item : expr.items) {
    OwnedValue arg;
    if (!Evaluate(*item, &arg, stop)) return false;
    args.push_back(std::move(arg));
  }
  std::vector<HostValue> given;
  for (OwnedValue& arg : args) given.push_back(arg.Give());
  HostValue result = kEmptyValue;
  MoaError code = env_.host().CallMethod(object.get(), expr.text, std::move(given), &result);
  *value = OwnedValue(env_.host(), result);
  return code == 0 || Answer(code, stop);
}

bool Evaluator::New(const Expr& expr, OwnedValue* value, EvalStop* stop) {
  if (env_.module() == nullptr) return Fail(expr.column, "new() needs a loaded xtra", stop);
  MoaError code = 0;
  HostValue made = env_.module()->New(&code);
  // Success is judged by the kind of the value, not by the code, which only serves the message.
  if (env_.host().KindOf(made) != stage::ValueKind::kObject) {
    // The value is not in an OwnedValue yet, so this path has to release it by hand.
    env_.host().Release(made);
    return Fail(expr.column, "new() made no object (" + DescribeResultCode(code) + ")", stop);
  }
  *value = OwnedValue(env_.host(), made);
  return true;
}

}  // namespace console
}  // namespace zamu
