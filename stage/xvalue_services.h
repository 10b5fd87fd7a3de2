// The host's xvalue services: a module's value object wrapped as a host value.
#ifndef ZAMU_STAGE_XVALUE_SERVICES_H_
#define ZAMU_STAGE_XVALUE_SERVICES_H_

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"
#include "stage/value_store.h"

namespace zamu {
namespace stage {

class XValueServices final : public HostPiece<HostXValueServices> {
 public:
  XValueServices(ValueStore* values, FaultLog* faults);

  MoaError ZAMU_CALL Reserved3() override;
  // The value takes its own reference on `xvalue`; freeing the value releases it.
  MoaError ZAMU_CALL XValueToValue(IMoaMmXValue* xvalue, HostValue* out) override;

 private:
  ValueStore* values_;
};

// Wraps `xvalue` as an object value, adding the value's own reference.
HostValue WrapObject(ValueStore* values, IMoaMmXValue* xvalue);

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_XVALUE_SERVICES_H_
