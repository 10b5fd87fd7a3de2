/*
 * Puts one front on all the pieces of the host, for code that plays the host's part towards a
 * module. Makers fill a ValueEntry and put it in the shared value store; inspectors look the
 * handle up there again and answer with an empty result when it is unknown or of another kind. The
 * driving calls unwrap a module object from its value, call it through its interface and then
 * settle the references. Everything is held in one State, whose constructor connects the pieces
 * before any of them is used.
 */
#include "stage/host.h"

#include <utility>

#include "host/moa_ids.h"
#include "stage/host_state.h"
#include "stage/value_printer.h"

namespace zamu {
namespace stage {

Host::State::State() {
  // The allocator and the registry cache both get the callback as their root, so all three belong
  // to one host and must live equally long.
  allocator.set_root(&callback);
  registry.set_root(&callback);
  // Services are registered by address under their interface id. They are part of this State, so
  // the addresses hold for as long as the callback does.
  callback.AddService(kIID_HostValueServices, &valueServices);
  callback.AddService(kIID_HostListServices, &listServices);
  callback.AddService(kIID_HostCallServices, &callServices);
  callback.AddService(kIID_HostXValueServices, &xvalueServices);
  callback.AddService(kIID_HostNotificationService, &notifications);
  callback.AddService(kIID_HostServiceA, &serviceA);
  callback.AddService(kIID_HostServiceB, &serviceB);
  callback.AddService(kIID_HostServiceC, &serviceC);
  callback.AddService(kIID_HostServiceD, &serviceD);
  callback.AddService(kIID_HostServiceE, &serviceE);
  callback.AddService(kIID_HostServiceF, &serviceF);
  callback.AddService(kIID_HostServiceG, &serviceG);
  // An interface object given back through the allocator leaves its host object's cache.
  allocator.set_on_free([this](void* block) { objects.ForgetInterface(block); });
}

Host::Host() : state_(std::make_unique<State>()) {}
// Defined here, where host_state.h has made State a complete type; unique_ptr needs that to delete
// it.
Host::~Host() = default;

// The three pointers are borrowed from the State and end with this Host.
HostCallback* Host::callback() { return &state_->callback; }
HostAllocator* Host::allocator() { return &state_->allocator; }
HostRegistryCache* Host::registry_cache() { return &state_->registry; }

// ---- Values ---------------------------------------------------------------------------------

HostValue Host::Integer(int32_t number) {
  ValueEntry entry;
  // The kind decides which field of the entry counts; each maker sets the kind and the one field
  // that goes with it, and the readers below test the kind first.
  entry.kind = ValueKind::kInteger;
  entry.integer = number;
  return state_->values.Add(std::move(entry));
}

HostValue Host::Float(double number) {
  ValueEntry entry;
  entry.kind = ValueKind::kFloat;
  entry.number = number;
  return state_->values.Add(std::move(entry));
}

HostValue Host::String(const std::string& text) {
  ValueEntry entry;
  entry.kind = ValueKind::kString;
  entry.text = text;
  return state_->values.Add(std::move(entry));
}

HostValue Host::Symbol(const std::string& name) { return SymbolValue(Intern(name)); }

HostValue Host::SymbolValue(HostSymbol symbol) {
  ValueEntry entry;
  entry.kind = ValueKind::kSymbol;
  entry.symbol = symbol;
  return state_->values.Add(std::move(entry));
}

HostValue Host::List(std::vector<HostValue> elements) {
  // The answer of Check is not used, so the list is made whatever it says. No reference is added
  // here for the elements.
  for (const HostValue& element : elements) state_->values.Check(element, "Host::List element");
  ValueEntry entry;
  entry.kind = ValueKind::kList;
  entry.elements = std::move(elements);
  return state_->values.Add(std::move(entry));
}

HostValue Host::PropList(std::vector<std::pair<HostValue, HostValue>> entries) {
  for (const auto& [key, value] : entries) {
    state_->values.Check(key, "Host::PropList key");
    state_->values.Check(value, "Host::PropList value");
  }
  ValueEntry entry;
  entry.kind = ValueKind::kPropList;
  entry.entries = std::move(entries);
  return state_->values.Add(std::move(entry));
}

HostValue Host::Script(const std::string& name, std::map<std::string, ScriptHandler> handlers) {
  auto script = std::make_shared<ScriptData>();
  script->name = name;
  // The map was taken by value, so its handlers can be moved out. They are stored under interned
  // symbols because CallScriptHandler looks them up by symbol, not by name. Should two names
  // intern to the same symbol, the later one in map order stays.
  for (auto& [handlerName, handler] : handlers) {
    script->handlers[Intern(handlerName)] = std::move(handler);
  }
  ValueEntry entry;
  entry.kind = ValueKind::kScript;
  entry.script = std::move(script);
  return state_->values.Add(std::move(entry));
}

void Host::SetHandler(HostValue script, const std::string& handlerName, ScriptHandler handler) {
  ValueEntry* entry = state_->values.Find(script);
  if (entry == nullptr || entry->kind != ValueKind::kScript) {
    state_->faults.Record("Host::SetHandler on a value that is not a live script object");
    return;
  }
  // Adds the handler or replaces the one of that name. A call already under way is not disturbed,
  // since CallServices runs its own copy of the handler.
  entry->script->handlers[Intern(handlerName)] = std::move(handler);
}

HostValue Host::WrapXValue(IMoaMmXValue* object) {
  // A null object becomes the empty value, so no entry of kind kObject is made around a null
  // pointer here.
  return object != nullptr ? WrapObject(&state_->values, object) : kEmptyValue;
}

HostSymbol Host::Intern(const std::string& name) { return state_->symbols.Intern(name); }

std::string Host::SymbolName(HostSymbol symbol) const { return state_->symbols.Name(symbol); }

// ---- References -----------------------------------------------------------------------------

void Host::AddRef(HostValue value) { state_->values.AddRef(value, "Host::AddRef"); }
void Host::Release(HostValue value) { state_->values.Release(value, "Host::Release"); }
void Host::ThrowAtValueMade(int n) { state_->values.ThrowAtAdd(n); }
bool Host::ValueThrowPending() const { return state_->values.ThrowPending(); }
size_t Host::LiveValues() const { return state_->values.live(); }
size_t Host::OpenStringBorrows() const { return state_->values.borrows(); }
size_t Host::FaultCount() const { return state_->faults.Count(); }
std::vector<std::string> Host::Faults() const { return state_->faults.Entries(); }
void Host::ClearFaults() { state_->faults.Clear(); }
void Host::RecordFault(std::string what) { state_->faults.Record(std::move(what)); }

// ---- Inspection -----------------------------------------------------------------------------

ValueKind Host::KindOf(HostValue value) const {
  // The all-zero handle is tested before the store is asked, so it reads as kVoid, while any other
  // handle the store does not know reads as kInvalid.
  if (value.word[0] == 0 && value.word[1] == 0) return ValueKind::kVoid;
  const ValueEntry* entry = state_->values.Find(value);
  return entry != nullptr ? entry->kind : ValueKind::kInvalid;
}

bool Host::IsLive(HostValue value) const { return state_->values.Find(value) != nullptr; }
int32_t Host::RefsOf(HostValue value) const { return state_->values.Refs(value); }

std::optional<int32_t> Host::IntegerOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  // The kind must match exactly and nothing is converted: a float holding 3.0 gives no integer,
  // just as the integer 3 gives nothing from FloatOf.
  if (entry == nullptr || entry->kind != ValueKind::kInteger) return std::nullopt;
  return entry->integer;
}

std::optional<double> Host::FloatOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  if (entry == nullptr || entry->kind != ValueKind::kFloat) return std::nullopt;
  return entry->number;
}

std::optional<std::string> Host::StringOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  if (entry == nullptr || entry->kind != ValueKind::kString) return std::nullopt;
  return entry->text;
}

std::optional<HostSymbol> Host::SymbolOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  if (entry == nullptr || entry->kind != ValueKind::kSymbol) return std::nullopt;
  return entry->symbol;
}

std::optional<std::string> Host::SymbolNameOf(HostValue value) const {
  std::optional<HostSymbol> symbol = SymbolOf(value);
  if (!symbol) return std::nullopt;
  return state_->symbols.Name(*symbol);
}

std::vector<HostValue> Host::Elements(HostValue list) const {
  const ValueEntry* entry = state_->values.Find(list);
  // An empty list and a value that is no list give the same empty answer; KindOf tells them apart.
  // The handles returned are plain copies with no reference added, so they are good only while
  // something else keeps the elements alive.
  if (entry == nullptr || entry->kind != ValueKind::kList) return {};
  return entry->elements;
}

std::vector<std::pair<HostValue, HostValue>> Host::Entries(HostValue propList) const {
  const ValueEntry* entry = state_->values.Find(propList);
  if (entry == nullptr || entry->kind != ValueKind::kPropList) return {};
  return entry->entries;
}

std::optional<HostValue> Host::Property(HostValue propList, const std::string& key) const {
  HostSymbol wanted = state_->symbols.Intern(key);
  for (const auto& [entryKey, value] : Entries(propList)) {
    // A key that is not a symbol yields nullopt, which never equals the wanted symbol, so such
    // entries are passed over. The first match wins: with the same key holding 1 and then 2, the
    // value 1 is returned, and no reference is added for it.
    if (SymbolOf(entryKey) == wanted) return value;
  }
  return std::nullopt;
}

IMoaMmXValue* Host::XValueOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  // The pointer is borrowed from the entry without a reference. A caller that runs module code
  // through it and needs it afterwards must take its own, as WriteProperty and CallMethod do.
  return entry != nullptr && entry->kind == ValueKind::kObject ? entry->object : nullptr;
}

std::string Host::ScriptNameOf(HostValue value) const {
  const ValueEntry* entry = state_->values.Find(value);
  return entry != nullptr && entry->kind == ValueKind::kScript ? entry->script->name
                                                               : std::string();
}

std::string Host::Print(HostValue value) { return PrintValue(*this, value); }

// ---- Driving a module value object ----------------------------------------------------------

MoaError Host::ReadProperty(HostValue object, const std::string& name, HostValue* out) {
  IMoaMmXValue* xvalue = XValueOf(object);
  // A value that wraps no object is refused before the call, and out then keeps what it held.
  if (xvalue == nullptr) return kErrWrongKind;
  HostValue unused = kEmptyValue;
  return xvalue->ReadProperty(&unused, Intern(name), 0, nullptr, out);
}

MoaError Host::WriteProperty(HostValue object, const std::string& name, HostValue value) {
  IMoaMmXValue* xvalue = XValueOf(object);
  MoaError code = kErrWrongKind;
  if (xvalue != nullptr) {
    // Kept for the call even if the module drops the object meanwhile.
    Ref<IMoaMmXValue> keep = Ref<IMoaMmXValue>::Share(xvalue);
    code = xvalue->WriteProperty(Intern(name), 0, nullptr, &value);
  }
  // Uses up the caller's reference to the value on every path, also when the object was of the
  // wrong kind. It comes after the call because the module reads the value during it. A caller
  // that still needs the value must hold another reference.
  Release(value);
  return code;
}

MoaError Host::CallMethod(HostValue object, const std::string& name, std::vector<HostValue> args,
                          HostValue* result) {
  IMoaMmXValue* xvalue = XValueOf(object);
  std::vector<HostValue> callArgs;
  callArgs.reserve(args.size() + 1);
  // Slot 0 carries the empty value and the real arguments start at slot 1, so two arguments make
  // an argCount of 3. Module methods count their arguments from there.
  callArgs.push_back(kEmptyValue);
  callArgs.insert(callArgs.end(), args.begin(), args.end());

  MoaError code = kErrWrongKind;
  MethodCall call{};
  call.selector = Intern(name);
  // Preset so that a refused call, or a method that sets no result, hands back the empty value and
  // not a leftover.
  call.result = kEmptyValue;
  call.argCount = static_cast<int32_t>(callArgs.size());
  call.args = callArgs.data();
  if (xvalue != nullptr) {
    Ref<IMoaMmXValue> keep = Ref<IMoaMmXValue>::Share(xvalue);
    code = xvalue->CallMethod(&call);
  }
  // Walks the caller's list and not callArgs: the module had a writable pointer to that array and
  // may have changed it, and its first slot was never the caller's. Like WriteProperty, this uses
  // up one reference for each argument, even if no call was made.
  for (const HostValue& arg : args) Release(arg);
  // The result's reference passes to the caller when there is a place for it; otherwise it is
  // released here so that it does not stay live.
  if (result != nullptr) {
    *result = call.result;
  } else {
    Release(call.result);
  }
  return code;
}

std::vector<ScriptCall> Host::ScriptCalls() const {
  // Copied out of the log, so handlers run later do not change what the caller holds.
  const auto& calls = state_->callServices.calls();
  return std::vector<ScriptCall>(calls.begin(), calls.end());
}

// Counts past the log's limit: after 1025 calls ScriptCalls gives the latest 1024 and this gives
// 1025.
uint64_t Host::ScriptCallCount() const { return state_->callServices.call_count(); }

// ---- Notifications --------------------------------------------------------------------------

int Host::PumpIdle(int rounds) {
  int calls = 0;
  // Adds up what each round's Notify returns: three rounds that return 2 each give 6. With rounds
  // at 0 or below nothing is sent and the answer is 0.
  for (int i = 0; i < rounds; ++i) calls += Notify(kNotifyIdle);
  return calls;
}

int Host::Notify(const MoaID& notifyId) { return state_->notifications.Send(notifyId); }

size_t Host::Subscriptions(const MoaID& notifyId) const {
  return state_->notifications.Count(notifyId);
}

// ---- Allocator, registry, services ----------------------------------------------------------

void Host::FailNextAllocations(int count) { state_->allocator.FailNext(count); }
size_t Host::LiveBlocks() const { return state_->allocator.live(); }
size_t Host::BlockSize(const void* block) const { return state_->allocator.SizeOf(block); }

std::vector<RegistryEntryRecord> Host::RegistryEntries() const {
  return state_->registry.Records();
}
void Host::FailNextRegistryAdd(MoaError code) { state_->registry.FailNextAdd(code); }
void Host::FailNextRegistrySet(MoaError code) { state_->registry.FailNextSet(code); }

ServiceStats Host::Stats(const MoaID& serviceId) const {
  const ServiceEntry* entry = state_->callback.Find(serviceId);
  // The entry carries its own function for reading the statistics, called with the service it was
  // registered for. An id that was never registered gives default statistics and not an error.
  return entry != nullptr ? entry->stats(entry->service) : ServiceStats();
}
ServiceStats Host::CallbackStats() const { return state_->callback.stats(); }
ServiceStats Host::AllocatorStats() const { return state_->allocator.stats(); }
void Host::SetServiceAvailable(const MoaID& serviceId, bool available) {
  state_->callback.SetAvailable(serviceId, available);
}
void Host::ForwardServiceQueries(IMoaUnknown* services) {
  state_->callback.ForwardQueries(services);
}

void Host::FailCreateInstance(MoaError code) { state_->callback.FailCreateInstance(code); }
void Host::SetObjectQueryAnswer(const MoaID& iid, QueryAnswer answer) {
  state_->objects.SetQueryAnswer(iid, answer);
}
std::vector<SlotCall> Host::SlotCalls() const { return state_->slotLog.calls(); }

// ---- GuidValue ------------------------------------------------------------------------------

size_t Host::LiveGuidValues() const { return state_->guids.live(); }

std::optional<MoaID> Host::GuidOf(HostValue value) const {
  // Looks the pointer up among the GuidValues this host made, so a module's own object is never
  // mistaken for one. The answer is empty for such an object, for a value that wraps none, and for
  // a GuidValue that has not been given an id yet.
  const GuidValue* guid = state_->guids.Find(XValueOf(value));
  return guid != nullptr ? guid->id() : std::nullopt;
}

std::optional<std::string> Host::GuidDirectorCode(HostValue value) const {
  // Also empty for a GuidValue whose DirectorCode was never written, so a test can tell that from
  // a text that was written but is empty.
  const GuidValue* guid = state_->guids.Find(XValueOf(value));
  return guid != nullptr ? guid->director_code() : std::nullopt;
}

// ---- Host objects ---------------------------------------------------------------------------

Ref<IMoaUnknown> Host::CreateObject(const ClassForm& form, MoaError* error) {
  MoaError code = 0;
  HostObject* object = state_->objects.Make(form, &code);
  if (error != nullptr) *error = code;
  // The Ref adopts the pointer and does not share it, so it stands for the reference that came
  // with the new object. On failure the Ref is empty and the reason is in error, if the caller
  // passed one.
  return object != nullptr ? Ref<IMoaUnknown>::Adopt(object->unknown()) : Ref<IMoaUnknown>();
}

size_t Host::LiveObjects() const { return state_->objects.Live(); }
size_t Host::LiveObjectsOf(const void* owner) const { return state_->objects.Live(owner); }

int32_t Host::ObjectRefs(const void* hostObject) const {
  const HostObject* object = state_->objects.Find(hostObject);
  // An object the table does not know gives -1, which no real reference count can be.
  return object != nullptr ? object->refs() : -1;
}

}  // namespace stage
}  // namespace zamu
