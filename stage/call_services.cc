#include "stage/call_services.h"

#include <memory>

#include "stage/host.h"

namespace zamu {
namespace stage {

CallServices::CallServices(ValueStore* values, SymbolTable* symbols, FaultLog* faults)
    : HostPiece("HostCallServices", faults), values_(values), symbols_(symbols) {}

MoaError CallServices::Reserved3() {
  Guard();
  faults()->Record("HostCallServices reserved slot 3 called");
  return kErrNotSupported;
}

MoaError CallServices::Reserved4() {
  Guard();
  faults()->Record("HostCallServices reserved slot 4 called");
  return kErrNotSupported;
}

MoaError CallServices::CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                                         HostValue* result) {
  Guard();
  // Logged before the handler runs, so nested calls appear in the order they began.
  if (calls_.size() == kLoggedCalls) calls_.pop_front();
  calls_.push_back(ScriptCall{handler, symbols_->Name(handler), argCount, 0});
  const uint64_t number = callCount_++;
  MoaError answer = Run(handler, argCount, args, result);
  // Nested calls may have pushed this one out of the log by now.
  const uint64_t firstLogged = callCount_ - calls_.size();
  if (number >= firstLogged) calls_[number - firstLogged].answer = answer;
  return answer;
}

MoaError CallServices::Run(HostSymbol handler, int32_t argCount, HostValue* args,
                           HostValue* result) {
  if (result == nullptr || argCount < 0 || (argCount > 0 && args == nullptr)) {
    return kErrBadArgument;
  }
  std::vector<HostValue> arguments(args, args + argCount);
  for (const HostValue& argument : arguments) {
    if (!values_->Check(argument, "CallScriptHandler argument")) return kErrInvalidValue;
  }
  const ValueEntry* target = argCount > 0 ? values_->Find(arguments[0]) : nullptr;
  if (target == nullptr || target->kind != ValueKind::kScript) return kErrWrongKind;

  // The script keeps its handlers alive through the call, even if the handler drops the script.
  std::shared_ptr<ScriptData> script = target->script;
  auto it = script->handlers.find(handler);
  if (it == script->handlers.end()) return kErrNoSuchMethod;
  ScriptHandler run = it->second;
  *result = run(arguments);
  return 0;
}

}  // namespace stage
}  // namespace zamu
