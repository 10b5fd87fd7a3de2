// The stand-in for the authoring host. A Host offers every piece the module calls: the host
// callback with its services (values, lists, script calls, value objects, notifications,
// services A to G), the allocator, the registry cache, the host's own GuidValue class and host
// objects of module classes. Tests drive the module through it and read back what it did.
//
// Threads: a Host is used on one thread, the host thread (the one that made it). A host piece
// called from any other thread is counted as a fault.
//
// Faults: misuse that a real host would crash on or silently absorb (releasing a freed value,
// using a value that was never made, releasing a host piece more often than it was handed out,
// freeing a block twice, calling a dead host object) is counted and described instead, so tests
// can check FaultCount() == 0. The Host outlives every ModuleLibrary loaded into it.
//
// Typical use:
//   stage::Host host;
//   std::string error;
//   auto module = stage::ModuleLibrary::Load(path, host, &error);
//   HostValue obj = module->New();
//   HostValue out;
//   host.ReadProperty(obj, "DirectorCode", &out);   // host.Print(out) == "\"UTF-8\""
//   host.Release(out);
//   host.Release(obj);
//   EXPECT_EQ(host.LiveValues(), 0u);
#ifndef ZAMU_STAGE_HOST_H_
#define ZAMU_STAGE_HOST_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_exports.h"
#include "host/moa_ids.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "stage/host_records.h"
#include "stage/ref.h"

namespace zamu {
namespace stage {

// ValueType codes the host answers; symbol (2) and string (3) are the ones the module tests.
inline constexpr int32_t kTypeCodeVoid = 0;
inline constexpr int32_t kTypeCodeInteger = 1;
inline constexpr int32_t kTypeCodeSymbol = kValueTypeSymbol;
inline constexpr int32_t kTypeCodeString = kValueTypeString;
inline constexpr int32_t kTypeCodeFloat = 4;
inline constexpr int32_t kTypeCodeList = 5;
inline constexpr int32_t kTypeCodePropList = 6;
inline constexpr int32_t kTypeCodeObject = 7;
inline constexpr int32_t kTypeCodeScript = 8;

// Codes the host's services answer on misuse.
inline constexpr MoaError kErrInvalidValue = static_cast<MoaError>(0x80040100u);  // not live
inline constexpr MoaError kErrWrongKind = static_cast<MoaError>(0x80040101u);     // wrong kind
inline constexpr MoaError kErrNotSubscribed = static_cast<MoaError>(0x80040102u);
inline constexpr MoaError kErrBadArgument = static_cast<MoaError>(0x80040103u);  // null pointer

// What the host needs to make host objects of one module class (from DllGetClassForm).
struct ClassForm {
  MoaID classId;
  uint32_t instanceSize;
  ClassInitFn init;
  ClassDisposeFn dispose;
  DllGetInterfaceFn getInterface;  // where queries for interfaces the object lacks go
  const void* owner;               // the module that made the class; tags its objects
};

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // ---- What the module is handed -----------------------------------------------------------
  // Borrowed pointers, valid while the Host lives. The module's references on them are counted
  // (CallbackStats, AllocatorStats).
  HostCallback* callback();
  HostAllocator* allocator();
  HostRegistryCache* registry_cache();

  // ---- Values made from C++ ----------------------------------------------------------------
  // Each new value holds one reference for the caller, who releases it with Release.
  HostValue Integer(int32_t number);
  HostValue Float(double number);
  HostValue String(const std::string& text);
  HostValue Symbol(const std::string& name);
  HostValue SymbolValue(HostSymbol symbol);
  // Take over the references of the given elements (and keys).
  HostValue List(std::vector<HostValue> elements = {});
  HostValue PropList(std::vector<std::pair<HostValue, HostValue>> entries = {});
  // A script object named `name` whose handlers are looked up by symbol (so without regard to
  // case) when the module calls CallScriptHandler with it as the first argument.
  HostValue Script(const std::string& name, std::map<std::string, ScriptHandler> handlers = {});
  void SetHandler(HostValue script, const std::string& handlerName, ScriptHandler handler);
  // Wraps a module value object as XValueToValue does: the value takes its own reference.
  HostValue WrapXValue(IMoaMmXValue* object);

  // Symbols are interned without regard to case; the first spelling is the printed one.
  HostSymbol Intern(const std::string& name);
  std::string SymbolName(HostSymbol symbol) const;  // empty for 0 or an unknown number

  // ---- References ---------------------------------------------------------------------------
  // Both accept the empty value and do nothing with it.
  void AddRef(HostValue value);
  void Release(HostValue value);
  // Values alive now, whoever made them (the module's and the test's).
  size_t LiveValues() const;
  // The `n`th value made from now on (by the module or the test) throws std::bad_alloc out of
  // the host call that makes it, as a host out of memory might; 0 disarms. Pending until then.
  void ThrowAtValueMade(int n);
  bool ValueThrowPending() const;
  // ValueStringPtr borrows not yet ended with ValueReleaseStringPtr.
  size_t OpenStringBorrows() const;

  size_t FaultCount() const;
  std::vector<std::string> Faults() const;
  void ClearFaults();
  void RecordFault(std::string what);  // for the stand-in's own parts (e.g. ModuleLibrary)

  // ---- Inspection (borrowed; nothing here changes a reference count) -------------------------
  ValueKind KindOf(HostValue value) const;
  bool IsLive(HostValue value) const;
  int32_t RefsOf(HostValue value) const;  // 0 when not live
  std::optional<int32_t> IntegerOf(HostValue value) const;
  std::optional<double> FloatOf(HostValue value) const;
  std::optional<std::string> StringOf(HostValue value) const;
  std::optional<HostSymbol> SymbolOf(HostValue value) const;
  std::optional<std::string> SymbolNameOf(HostValue value) const;
  std::vector<HostValue> Elements(HostValue list) const;  // empty unless a linear list
  std::vector<std::pair<HostValue, HostValue>> Entries(HostValue propList) const;
  // The value of the first entry whose key is the symbol `key` (case ignored).
  std::optional<HostValue> Property(HostValue propList, const std::string& key) const;
  IMoaMmXValue* XValueOf(HostValue value) const;    // null unless an object value
  std::string ScriptNameOf(HostValue value) const;  // empty unless a script object

  // As the host's message window prints: 3, 0.5000, "text", #name, [1, 2], [#CMD: 3, #CID: 1],
  // [], [:], <Void>; a module object through its StringForm.
  std::string Print(HostValue value);

  // ---- Driving a module value object as a script would ------------------------------------
  // `object` is an object value (e.g. from ModuleLibrary::New). *out goes to the module as the
  // caller set it, so a failing read can be seen to leave it untouched.
  MoaError ReadProperty(HostValue object, const std::string& name, HostValue* out);
  // Takes over `value` and releases it after the call, as a script's temporary.
  MoaError WriteProperty(HostValue object, const std::string& name, HostValue value);
  // Builds a MethodCall (selector `name`, empty result, args[0] empty, then `args`) and calls
  // CallMethod. Takes over `args` and releases them after the call. The record's result goes to
  // *result when given (the caller releases it), otherwise it is released here.
  MoaError CallMethod(HostValue object, const std::string& name, std::vector<HostValue> args = {},
                      HostValue* result = nullptr);

  // The latest CallScriptHandler calls the module made (up to 1024), oldest first, and the
  // number of calls made in all.
  std::vector<ScriptCall> ScriptCalls() const;
  uint64_t ScriptCallCount() const;

  // ---- Notifications ------------------------------------------------------------------------
  // Sends the idle notification to every subscribed client, `rounds` times. A client that
  // unsubscribes (itself or another) during the pump is not called after that. Answers the
  // number of OnNotification calls made.
  int PumpIdle(int rounds = 1);
  int Notify(const MoaID& notifyId);
  size_t Subscriptions(const MoaID& notifyId = kNotifyIdle) const;

  // ---- Allocator ----------------------------------------------------------------------------
  // The next `count` Alloc calls answer null.
  void FailNextAllocations(int count);
  size_t LiveBlocks() const;  // blocks allocated through the allocator and not yet freed
  size_t BlockSize(const void* block) const;  // size asked for a live block; 0 for any other

  // ---- Registry ----------------------------------------------------------------------------
  std::vector<RegistryEntryRecord> RegistryEntries() const;
  // The next AddRegistryEntry answers `code` and gives no entry.
  void FailNextRegistryAdd(MoaError code);
  // The next SetEntryValue answers `code` and keeps nothing.
  void FailNextRegistrySet(MoaError code);

  // ---- Services ----------------------------------------------------------------------------
  // Reference traffic on the service with that id (zero stats for an unknown id).
  ServiceStats Stats(const MoaID& serviceId) const;
  ServiceStats CallbackStats() const;
  ServiceStats AllocatorStats() const;
  // An unavailable service is refused by the callback's query (kErrNoInterface, null pointer).
  void SetServiceAvailable(const MoaID& serviceId, bool available);
  // While `services` is set, the callback hands every service query to it, checking and
  // counting nothing itself: a benchmark measures the stand-in's own cost against services that
  // do next to nothing. Null restores the host's own services.
  void ForwardServiceQueries(IMoaUnknown* services);
  // CreateInstance answers `code` with a null pointer; 0 restores normal creation.
  void FailCreateInstance(MoaError code);
  // How host objects of module classes answer a query for `iid` from now on: as usual, refused
  // (kErrNoInterface, null), or failed with kErrNoInterface while the interface is still handed
  // out with a reference, as a careless host might.
  enum class QueryAnswer { kNormal, kRefuse, kFailWithInterface };
  void SetObjectQueryAnswer(const MoaID& iid, QueryAnswer answer);
  // Calls of services A to G, in order; every such slot answers 0.
  std::vector<SlotCall> SlotCalls() const;

  // ---- The host's GuidValue ----------------------------------------------------------------
  size_t LiveGuidValues() const;
  // For an object value that wraps a GuidValue: the id it was handed with AcceptData, and the
  // DirectorCode text written to it. Empty otherwise (or when never set).
  std::optional<MoaID> GuidOf(HostValue value) const;
  std::optional<std::string> GuidDirectorCode(HostValue value) const;

  // ---- Host objects of module classes ------------------------------------------------------
  // Makes a host object (block of max(instance size, header) bytes, header filled, class
  // initialiser run). The answer holds the creator's reference. ModuleLibrary uses this.
  Ref<IMoaUnknown> CreateObject(const ClassForm& form, MoaError* error = nullptr);
  // Host objects not yet disposed: all of them, or those whose ClassForm named `owner`.
  size_t LiveObjects() const;
  size_t LiveObjectsOf(const void* owner) const;
  // Reference count of a host object (the block the module sees); -1 for an unknown one, 0
  // for one already disposed.
  int32_t ObjectRefs(const void* hostObject) const;

  struct State;  // the implementation's pieces, shared among them

 private:
  std::unique_ptr<State> state_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_H_
