// The host's call services: CallScriptHandler runs a host-side handler of the script object
// given as the first argument, and every call is logged for tests.
#ifndef ZAMU_STAGE_CALL_SERVICES_H_
#define ZAMU_STAGE_CALL_SERVICES_H_

#include <vector>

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

  const std::vector<ScriptCall>& calls() const { return calls_; }

 private:
  MoaError Run(HostSymbol handler, int32_t argCount, HostValue* args, HostValue* result);

  ValueStore* values_;
  SymbolTable* symbols_;
  std::vector<ScriptCall> calls_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_CALL_SERVICES_H_
