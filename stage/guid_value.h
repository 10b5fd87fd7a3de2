// The host's own GuidValue class: a value object that is handed a 16-byte id (AcceptData) and a
// DirectorCode text (WriteProperty) and prints as the id in braced form. Made by CreateInstance.
#ifndef ZAMU_STAGE_GUID_VALUE_H_
#define ZAMU_STAGE_GUID_VALUE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/moa_interfaces.h"
#include "stage/fault_log.h"
#include "stage/symbol_table.h"
#include "stage/value_store.h"

namespace zamu {
namespace stage {

class GuidValue final : public IMoaMmXValue {
 public:
  GuidValue(ValueStore* values, SymbolTable* symbols, FaultLog* faults, size_t* live);

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override;
  uint32_t ZAMU_CALL AddRef() override;
  uint32_t ZAMU_CALL Release() override;

  MoaError ZAMU_CALL AcceptData(void* data) override;
  MoaError ZAMU_CALL Unsupported4(uint32_t* out) override;
  MoaError ZAMU_CALL Unsupported5(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL Unsupported6(uint32_t, uint32_t* out) override;
  MoaError ZAMU_CALL ReadProperty(HostValue* unused, HostSymbol property, int32_t indexCount,
                                  HostValue* indexValues, HostValue* out) override;
  MoaError ZAMU_CALL WriteProperty(HostSymbol property, int32_t indexCount, HostValue* indexValues,
                                   HostValue* newValue) override;
  MoaError ZAMU_CALL ReadPropertyAlt(HostValue* unused, HostSymbol property, int32_t indexCount,
                                     HostValue* indexValues, HostValue* out) override;
  MoaError ZAMU_CALL Unsupported10(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL DeleteItem(HostValue* args) override;
  MoaError ZAMU_CALL Unsupported12(uint32_t) override;
  MoaError ZAMU_CALL AppendItem(HostValue* value) override;
  MoaError ZAMU_CALL CallMethod(MethodCall* call) override;
  MoaError ZAMU_CALL Unsupported15(uint32_t, uint32_t) override;
  MoaError ZAMU_CALL StringForm(HostValue* out) override;
  MoaError ZAMU_CALL SymbolForm(HostSymbol* out) override;
  MoaError ZAMU_CALL Unsupported18(uint32_t* out) override;
  MoaError ZAMU_CALL Unsupported19(uint32_t) override;
  MoaError ZAMU_CALL Unsupported20(uint32_t) override;

  const std::optional<MoaID>& id() const { return id_; }
  const std::optional<std::string>& director_code() const { return directorCode_; }
  bool alive() const { return refs_ > 0; }

 private:
  ValueStore* values_;
  SymbolTable* symbols_;
  FaultLog* faults_;
  size_t* live_;  // the table's count of live GuidValues
  int32_t refs_ = 1;
  std::optional<MoaID> id_;
  std::optional<std::string> directorCode_;
};

// Owns every GuidValue made. One whose count reached 0 stays as a tombstone until the host goes,
// so a release too many is counted as a fault instead of touching freed memory.
class GuidValueTable {
 public:
  GuidValueTable(ValueStore* values, SymbolTable* symbols, FaultLog* faults);

  GuidValue* Make();  // one reference for the caller
  // The GuidValue behind a module-side pointer, or null when `object` is none of ours.
  const GuidValue* Find(const IMoaMmXValue* object) const;
  size_t live() const { return live_; }

 private:
  ValueStore* values_;
  SymbolTable* symbols_;
  FaultLog* faults_;
  std::deque<std::unique_ptr<GuidValue>> made_;
  size_t live_ = 0;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_GUID_VALUE_H_
