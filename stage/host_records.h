// Plain records through which tests read what the module did to the stand-in host.
#ifndef ZAMU_STAGE_HOST_RECORDS_H_
#define ZAMU_STAGE_HOST_RECORDS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/moa_types.h"

namespace zamu {
namespace stage {

// Kinds of host values. ValueType answers the module the code of each kind (see host.h).
enum class ValueKind {
  kVoid,  // the empty value
  kInteger,
  kFloat,
  kString,
  kSymbol,
  kList,      // linear list
  kPropList,  // property list
  kObject,    // a module's value object (IMoaMmXValue) wrapped as a value
  kScript,    // a script object whose handlers are host-side callables
  kInvalid,   // not a live value: never made, or already freed
};

// A handler of a script object. `args` are the handler call's arguments as the module passed
// them (args[0] is the script object itself); they are borrowed for the call. The answer becomes
// the call's result, with its reference passed to the caller (kEmptyValue for none).
using ScriptHandler = std::function<HostValue(const std::vector<HostValue>& args)>;

// One CallScriptHandler call the module made.
struct ScriptCall {
  HostSymbol handler;       // the handler symbol as passed (0 when none was chosen)
  std::string handlerName;  // its name, empty for an unknown symbol
  int32_t argCount;
  MoaError answer;  // what the host answered
};

// One value set on a registry entry with SetEntryValue.
struct RegistryValue {
  uint32_t type;
  uint32_t size;  // as passed
  std::string key;
  std::string bytes;  // `size` bytes; with size 0 the zero-terminated text (without its zero)
};

// One AddRegistryEntry call and everything set on the entry it gave out.
struct RegistryEntryRecord {
  void* context;
  MoaID classId;
  MoaID iid;
  std::vector<RegistryValue> values;

  // The last value set with `key`, or null.
  const RegistryValue* Find(const std::string& key) const;
};

// One call of a slot of services A to G.
struct SlotCall {
  char service;  // 'A' to 'G'
  int slot;
  std::vector<MoaWord> words;
};

// Reference traffic on one host piece (a service, the callback, the allocator).
struct ServiceStats {
  uint32_t queries = 0;  // times the callback handed it out
  uint32_t addRefs = 0;
  uint32_t releases = 0;
  int32_t held = 0;  // references handed out and not yet given back
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_RECORDS_H_
