/*
 * Wraps a module's value object as a host value with one reference of its own, after checking that
 * neither pointer is null.
 */
#include "stage/xvalue_services.h"

#include "stage/host.h"

namespace zamu {
namespace stage {

HostValue WrapObject(ValueStore* values, IMoaMmXValue* xvalue) {
  // Taken before Add, which expects an entry's references to be held already; freeing the value
  // gives this one back.
  xvalue->AddRef();
  ValueEntry entry;
  entry.kind = ValueKind::kObject;
  entry.object = xvalue;
  return values->Add(std::move(entry));
}

XValueServices::XValueServices(ValueStore* values, FaultLog* faults)
    : HostPiece("HostXValueServices", faults), values_(values) {}

MoaError XValueServices::Reserved3() {
  Guard();
  faults()->Record("HostXValueServices reserved slot 3 called");
  return kErrNotSupported;
}

MoaError XValueServices::XValueToValue(IMoaMmXValue* xvalue, HostValue* out) {
  Guard();
  if (xvalue == nullptr || out == nullptr) return kErrBadArgument;
  *out = WrapObject(values_, xvalue);
  return 0;
}

}  // namespace stage
}  // namespace zamu
