// The host's value services: symbols, and making, reading and releasing values.
#ifndef ZAMU_STAGE_VALUE_SERVICES_H_
#define ZAMU_STAGE_VALUE_SERVICES_H_

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"
#include "stage/symbol_table.h"
#include "stage/value_store.h"

namespace zamu {
namespace stage {

class ValueServices final : public HostPiece<HostValueServices> {
 public:
  ValueServices(ValueStore* values, SymbolTable* symbols, FaultLog* faults);

  MoaError ZAMU_CALL StringToSymbol(const char* text, HostSymbol* out) override;
  MoaError ZAMU_CALL Reserved4() override;
  MoaError ZAMU_CALL ValueType(const HostValue* value, int32_t* out) override;
  MoaError ZAMU_CALL ValueAddRef(const HostValue* value) override;
  MoaError ZAMU_CALL ValueRelease(HostValue* value) override;
  MoaError ZAMU_CALL Reserved8() override;
  MoaError ZAMU_CALL ValueToSymbol(const HostValue* value, HostSymbol* out) override;
  MoaError ZAMU_CALL Reserved10() override;
  MoaError ZAMU_CALL ValueStringLength(const HostValue* value, int32_t* out) override;
  MoaError ZAMU_CALL Reserved12() override;
  MoaError ZAMU_CALL ValueStringPtr(const HostValue* value, const char** out) override;
  MoaError ZAMU_CALL ValueReleaseStringPtr(const HostValue* value) override;
  MoaError ZAMU_CALL Reserved15() override;
  MoaError ZAMU_CALL Reserved16() override;
  MoaError ZAMU_CALL IntegerToValue(int32_t number, HostValue* out) override;
  MoaError ZAMU_CALL SymbolToValue(HostSymbol symbol, HostValue* out) override;
  MoaError ZAMU_CALL FloatToValue(double number, HostValue* out) override;
  MoaError ZAMU_CALL StringToValue(const char* text, HostValue* out) override;

 private:
  MoaError Reserved(int slot);
  // The string behind `value`, or null with `*error` set (a fault for a value not live).
  ValueEntry* StringEntry(const HostValue* value, const char* who, MoaError* error);

  ValueStore* values_;
  SymbolTable* symbols_;
};

// The code ValueType answers for a kind.
int32_t TypeCodeOf(ValueKind kind);

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_VALUE_SERVICES_H_
