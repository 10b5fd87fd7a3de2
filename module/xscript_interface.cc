#include "module/xscript_interface.h"

#include "host/moa_ids.h"
#include "host/moa_utils.h"
#include "host/query_interface.h"
#include "script/script_instance.h"

namespace zamu {

namespace {

constexpr HostSymbol kHandlerNew = 0;  // the message table's only handler

// The host hands its first argument over to the call, which releases it.
void ReleaseFirstArgument(MoaUtils* adapter, const MethodCall& call) {
  if (call.args == nullptr || call.argCount < 1) return;
  HostValue first = call.args[0];
  adapter->ValueRelease(&first);
}

}  // namespace

MoaError CScript_IMoaMmXScript::Call(MethodCall* call) {
  if (call == nullptr || call->selector != kHandlerNew) return 0;

  IMoaMmXValue* value = nullptr;
  const MoaError queried = QueryInterfaceOrNull(this, kIID_IMoaMmXValue, &value);
  if (queried != 0) {
    // No object to answer with: the result stays as it was. The instance's own adapter may not
    // exist, so the argument goes back through one made for this call.
    HostObjectHeader* header = HostObjectHeaderOf(owner());
    MoaUtils adapter;
    adapter.Attach(header->callback, header->allocator);
    ReleaseFirstArgument(&adapter, *call);
    return queried;
  }

  MoaUtils* adapter = ScriptInstanceOf(owner())->adapter;
  adapter->XValueToValue(value, &call->result);
  ReleaseFirstArgument(adapter, *call);
  value->Release();
  return 0;
}

}  // namespace zamu
