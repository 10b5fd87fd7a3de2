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

  MoaError StringToSymbol(const char* text, HostSymbol* out) override;
  MoaError Reserved4() override;
  MoaError ValueType(const HostValue* value, int32_t* out) override;
  MoaError ValueAddRef(const HostValue* value) override;
  MoaError ValueRelease(HostValue* value) override;
  MoaError Reserved8() override;
  MoaError ValueToSymbol(const HostValue* value, HostSymbol* out) override;
  MoaError Reserved10() override;
  MoaError ValueStringLength(const HostValue* value, int32_t* out) override;
  MoaError Reserved12() override;
  MoaError ValueStringPtr(const HostValue* value, const char** out) override;
  MoaError ValueReleaseStringPtr(const HostValue* value) override;
  MoaError Reserved15() override;
  MoaError Reserved16() override;
  MoaError IntegerToValue(int32_t number, HostValue* out) override;
  MoaError SymbolToValue(HostSymbol symbol, HostValue* out) override;
  MoaError FloatToValue(double number, HostValue* out) override;
  MoaError StringToValue(const char* text, HostValue* out) override;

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
