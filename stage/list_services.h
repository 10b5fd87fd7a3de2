// The host's list services: linear and property lists that keep their own references.
#ifndef ZAMU_STAGE_LIST_SERVICES_H_
#define ZAMU_STAGE_LIST_SERVICES_H_

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"
#include "stage/value_store.h"

namespace zamu {
namespace stage {

class ListServices final : public HostPiece<HostListServices> {
 public:
  ListServices(ValueStore* values, FaultLog* faults);

  MoaError ZAMU_CALL NewListValue(HostValue* out) override;
  MoaError ZAMU_CALL AppendValueToList(HostValue* list, const HostValue* element) override;
  MoaError ZAMU_CALL Reserved5() override;
  MoaError ZAMU_CALL Reserved6() override;
  MoaError ZAMU_CALL Reserved7() override;
  MoaError ZAMU_CALL NewPropListValue(HostValue* out) override;
  MoaError ZAMU_CALL AppendValueToPropList(HostValue* list, const HostValue* property,
                                           const HostValue* value) override;

 private:
  MoaError Reserved(int slot);
  // The list of that kind behind `list`, or null with `*error` set.
  ValueEntry* ListEntry(const HostValue* list, ValueKind kind, const char* who, MoaError* error);

  ValueStore* values_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_LIST_SERVICES_H_
