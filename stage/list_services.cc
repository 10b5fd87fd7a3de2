/*
 * Makes linear and property lists in the shared value store and appends to them on the module's
 * behalf. Both append calls go the same way: ListEntry checks the list handle, the store takes
 * references on what is added, and only then does the entry grow. A call that fails at either
 * check returns its code with nothing appended.
 */
#include "stage/list_services.h"

#include <string>

#include "stage/host.h"

namespace zamu {
namespace stage {

ListServices::ListServices(ValueStore* values, FaultLog* faults)
    : HostPiece("HostListServices", faults), values_(values) {}

// Answers a call to an unassigned slot with an error code and leaves a fault naming the slot, so a
// module using one shows up in the host's faults.
MoaError ListServices::Reserved(int slot) {
  Guard();
  faults()->Record("HostListServices reserved slot " + std::to_string(slot) + " called");
  return kErrNotSupported;
}

MoaError ListServices::Reserved5() { return Reserved(5); }
MoaError ListServices::Reserved6() { return Reserved(6); }
MoaError ListServices::Reserved7() { return Reserved(7); }

MoaError ListServices::NewListValue(HostValue* out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  values_->Emplace(ValueKind::kList, out);
  return 0;
}

MoaError ListServices::NewPropListValue(HostValue* out) {
  Guard();
  if (out == nullptr) return kErrBadArgument;
  values_->Emplace(ValueKind::kPropList, out);
  return 0;
}

// `*error` is written only on failure, so callers start it at 0. Check is asked only when Find has
// no entry; a value that Check accepts although it has no entry counts as the wrong kind, not as
// invalid.
ValueEntry* ListServices::ListEntry(const HostValue* list, ValueKind kind, const char* who,
                                    MoaError* error) {
  if (list == nullptr) {
    *error = kErrBadArgument;
    return nullptr;
  }
  ValueEntry* entry = values_->Find(*list);
  if (entry == nullptr && !values_->Check(*list, who)) {
    *error = kErrInvalidValue;
    return nullptr;
  }
  if (entry == nullptr || entry->kind != kind) {
    *error = kErrWrongKind;
    return nullptr;
  }
  return entry;
}

MoaError ListServices::AppendValueToList(HostValue* list, const HostValue* element) {
  Guard();
  MoaError error = 0;
  if (ListEntry(list, ValueKind::kList, "AppendValueToList", &error) == nullptr) return error;
  if (element == nullptr) return kErrBadArgument;
  // The list's own reference is taken before the element is stored, so a refused element never
  // gets into the list.
  if (!values_->AddRef(*element, "AppendValueToList element")) return kErrInvalidValue;
  // Looked up again: AddRef never runs module code, but keep the pattern of never holding an
  // entry across a store call.
  values_->Find(*list)->elements.push_back(*element);
  return 0;
}

MoaError ListServices::AppendValueToPropList(HostValue* list, const HostValue* property,
                                             const HostValue* value) {
  Guard();
  MoaError error = 0;
  ValueEntry* entry = ListEntry(list, ValueKind::kPropList, "AppendValueToPropList", &error);
  if (entry == nullptr) return error;
  if (property == nullptr || value == nullptr) return kErrBadArgument;
  // Taking references runs no module code and makes no value, so the entry stays where it is.
  if (!values_->AddRefBoth(*property, "AppendValueToPropList property", *value,
                           "AppendValueToPropList value")) {
    return kErrInvalidValue;
  }
  // AddRefBoth has already taken the references this pair stands for, so storing it counts nothing
  // more.
  entry->entries.emplace_back(*property, *value);
  return 0;
}

}  // namespace stage
}  // namespace zamu
