/*
 * Implements a small value object that stores an id and a text, and the table that makes and owns
 * such objects. The table hands out each object with one reference and a pointer to its live
 * counter, which the object lowers when its last reference goes. Texts are read from and returned
 * through the shared value store, and property names are compared as interned symbols. The
 * reference methods and QueryInterface also check the calling thread.
 */
#include "stage/guid_value.h"

#include <cstring>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "stage/value_printer.h"

namespace zamu {
namespace stage {

GuidValue::GuidValue(ValueStore* values, SymbolTable* symbols, FaultLog* faults, size_t* live)
    : values_(values), symbols_(symbols), faults_(faults), live_(live) {}

MoaError GuidValue::QueryInterface(const MoaID* iid, void** out) {
  faults_->CheckThread("GuidValue");
  if (out == nullptr || iid == nullptr) return kErrBadArgument;
  // This is the one interface the object admits to; for any other id out is cleared, so the caller
  // is not left with a stale pointer.
  if (!SameId(*iid, kIID_IMoaMmXValue)) {
    *out = nullptr;
    return kErrNoInterface;
  }
  AddRef();
  *out = static_cast<IMoaMmXValue*>(this);
  return 0;
}

uint32_t GuidValue::AddRef() {
  faults_->CheckThread("GuidValue");
  // A count that has reached 0 never rises again, so an object already taken off the live count
  // cannot come back to life.
  if (refs_ <= 0) {
    faults_->Record("GuidValue AddRef after its last release");
    return 0;
  }
  return static_cast<uint32_t>(++refs_);
}

uint32_t GuidValue::Release() {
  faults_->CheckThread("GuidValue");
  if (refs_ <= 0) {
    faults_->Record("GuidValue released after its last release");
    return 0;
  }
  // Only the step from 1 to 0 lowers the table's live count, so each object is subtracted once.
  // The memory stays with the table.
  if (--refs_ == 0) --*live_;
  return static_cast<uint32_t>(refs_);
}

MoaError GuidValue::AcceptData(void* data) {
  if (data == nullptr) return kErrBadArgument;
  MoaID id;
  // Copied bytewise because the untyped pointer promises nothing about alignment.
  std::memcpy(&id, data, sizeof id);
  id_ = id;
  return 0;
}

MoaError GuidValue::WriteProperty(HostSymbol property, int32_t /*indexCount*/,
                                  HostValue* /*indexValues*/, HostValue* newValue) {
  if (property != symbols_->Intern("DirectorCode")) return kErrNoSuchProperty;
  if (newValue == nullptr) return kErrBadArgument;
  const ValueEntry* entry = values_->Find(*newValue);
  if (entry == nullptr || entry->kind != ValueKind::kString) {
    values_->Check(*newValue, "GuidValue WriteProperty");
    return kErrWrongKind;
  }
  // The text is copied, so the caller may release its value right after the call, as ReadIID does.
  directorCode_ = entry->text;
  return 0;
}

MoaError GuidValue::ReadProperty(HostValue* /*unused*/, HostSymbol property, int32_t /*indexCount*/,
                                 HostValue* /*indexValues*/, HostValue* out) {
  // Until a text has been written the property counts as missing. An empty text that was written
  // still counts as present, because the optional is tested and not the string.
  if (property != symbols_->Intern("DirectorCode") || !directorCode_) return kErrNoSuchProperty;
  if (out == nullptr) return kErrBadArgument;
  ValueEntry entry;
  entry.kind = ValueKind::kString;
  entry.text = *directorCode_;
  *out = values_->Add(std::move(entry));
  return 0;
}

MoaError GuidValue::ReadPropertyAlt(HostValue* unused, HostSymbol property, int32_t indexCount,
                                    HostValue* indexValues, HostValue* out) {
  return ReadProperty(unused, property, indexCount, indexValues, out);
}

MoaError GuidValue::StringForm(HostValue* out) {
  if (out == nullptr) return kErrBadArgument;
  ValueEntry entry;
  entry.kind = ValueKind::kString;
  // Before AcceptData there is no id, and a default one is printed instead of an error being
  // returned.
  entry.text = FormatId(id_.value_or(MoaID{}));
  *out = values_->Add(std::move(entry));
  return 0;
}

MoaError GuidValue::SymbolForm(HostSymbol* out) {
  if (out == nullptr) return kErrBadArgument;
  *out = symbols_->Intern("GuidValue");
  return 0;
}

MoaError GuidValue::CallMethod(MethodCall* /*call*/) { return kErrNoSuchMethod; }
MoaError GuidValue::DeleteItem(HostValue* /*args*/) { return kErrNoSuchMethod; }
MoaError GuidValue::AppendItem(HostValue* /*value*/) { return kErrNoSuchMethod; }

MoaError GuidValue::Unsupported4(uint32_t* out) {
  if (out != nullptr) *out = 0;
  return kErrNotSupported;
}
MoaError GuidValue::Unsupported5(uint32_t, uint32_t) { return kErrNotSupported; }
MoaError GuidValue::Unsupported6(uint32_t, uint32_t* out) {
  if (out != nullptr) *out = 0;
  return kErrNotSupported;
}
MoaError GuidValue::Unsupported10(uint32_t, uint32_t) { return kErrNotSupported; }
MoaError GuidValue::Unsupported12(uint32_t) { return kErrNotSupported; }
MoaError GuidValue::Unsupported15(uint32_t, uint32_t) { return kErrNotSupported; }
MoaError GuidValue::Unsupported18(uint32_t* out) {
  if (out != nullptr) *out = 0;
  return kErrNotSupported;
}
MoaError GuidValue::Unsupported19(uint32_t) { return kErrNotSupported; }
MoaError GuidValue::Unsupported20(uint32_t) { return kErrNotSupported; }

GuidValueTable::GuidValueTable(ValueStore* values, SymbolTable* symbols, FaultLog* faults)
    : values_(values), symbols_(symbols), faults_(faults) {}

GuidValue* GuidValueTable::Make() {
  // Each object keeps the address of live_, so the table must not move while its objects are in
  // use. Holding them by unique_ptr keeps their own addresses fixed as the deque grows.
  made_.push_back(std::make_unique<GuidValue>(values_, symbols_, faults_, &live_));
  ++live_;
  return made_.back().get();
}

const GuidValue* GuidValueTable::Find(const IMoaMmXValue* object) const {
  // Only addresses are compared and the argument is never dereferenced, so a null or foreign
  // pointer just gives null. Objects whose count reached 0 are still found.
  for (const auto& made : made_) {
    if (static_cast<const IMoaMmXValue*>(made.get()) == object) return made.get();
  }
  return nullptr;
}

}  // namespace stage
}  // namespace zamu
