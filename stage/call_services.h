// The host's call services: CallScriptHandler runs a host-side handler of the script object
// given as the first argument, and the latest calls are logged for tests. The log is bounded so
// a host that runs for hours (zamu-host) does not grow with every delivered event.
#ifndef ZAMU_STAGE_CALL_SERVICES_H_
#define ZAMU_STAGE_CALL_SERVICES_H_

#include <cstddef>
#include <cstdint>
#include <deque>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"
#include "stage/symbol_table.h"
#include "stage/value_store.h"

namespace zamu {
namespace stage {

class CallServices final : public HostPiece<HostCallServices> {
 public:
  CallServices(ValueStore* values, SymbolTable* symbols, FaultLog* faults);

  MoaError ZAMU_CALL Reserved3() override;
  MoaError ZAMU_CALL Reserved4() override;
  MoaError ZAMU_CALL CallScriptHandler(HostSymbol handler, int32_t argCount, HostValue* args,
                                       HostValue* result) override;

  // The log keeps this many of the latest calls.
  static constexpr size_t kLoggedCalls = 1024;

  const std::deque<ScriptCall>& calls() const { return calls_; }
  uint64_t call_count() const { return callCount_; }  // every call made, logged or not

 private:
  MoaError Run(HostSymbol handler, int32_t argCount, HostValue* args, HostValue* result);

  ValueStore* values_;
  SymbolTable* symbols_;
  std::deque<ScriptCall> calls_;  // the calls numbered callCount_ - calls_.size() and on
  uint64_t callCount_ = 0;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_CALL_SERVICES_H_
