// A tiny module built only for the stand-in's tests: the five exports over two classes, one that
// registers a message table and a scripting class whose objects answer a few properties and
// methods, count idle notifications and call a script handler on request.
#include <cstring>

#include "host/moa_exports.h"
#include "host/moa_ids.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "tests/stage/module_interface.h"

namespace zamu {
namespace {

// Implements a small host module with two classes: one registers a message table, the other makes
// script objects. The host reads the class list through DllGetClassInfo, sizes an instance through
// DllGetClassForm and gets interface objects from DllGetInterface, all driven by kClasses.
// Interface objects of one instance share its FakeInstance through the owner pointer. Creating the
// value interface subscribes the instance to idle notifications, and its LastRelease must end that
// subscription. Host services are queried for each use and released afterwards, except the
// notification service, which the instance keeps. DllCanUnloadNow depends on the shared count of
// live interface objects.
constexpr char kMessageTable[] = "xtra Fake\nnew object me\n";
constexpr uint32_t kEntryTypeText = 9;

// A plain int without a lock, so creating or releasing an interface object on another thread would
// be a data race.
int liveInterfaceObjects = 0;  // changed on the host thread only

// The data of one scripting object: the host's header, then the module's fields.
struct FakeInstance {
  // Stays first: the owner pointer is used both for the host's header and, through a cast, as the
  // whole FakeInstance.
  HostObjectHeader header;
  int32_t ticks;
  char name[32];
  // A reference held from the FakeXValue constructor until LastRelease, because Unsubscribe needs
  // the same service again.
  HostNotificationService* notifications;
  IMoaNotificationClient* client;
};

// Queries the host callback of `owner` for a service; the caller releases it.
template <typename Service>
Service* QueryService(void* owner, const MoaID& id) {
  // Stays null when the query hands nothing back, so callers can test the result.
  void* service = nullptr;
  HostObjectHeaderOf(owner)->callback->QueryInterface(&id, &service);
  return static_cast<Service*>(service);
}

// Answers 0 when the value service can't be had. The lookup runs again on each call; nothing is
// cached.
HostSymbol SymbolOf(void* owner, const char* name) {
  HostSymbol symbol = 0;
  if (auto* values = QueryService<HostValueServices>(owner, kIID_HostValueServices)) {
    values->StringToSymbol(name, &symbol);
    values->Release();
  }
  return symbol;
}

// Every interface object of the fake module, counted for CanUnloadNow.
template <typename Interface>
class Face : public ModuleInterface<Interface> {
 public:
  // Hands the base the address of the module-wide counter, so all interface classes here count
  // into one number.
  explicit Face(void* owner) : ModuleInterface<Interface>(owner, &liveInterfaceObjects) {}

 protected:
  // Valid only for owners of class CScript. A CRegister instance is just sizeof(HostObjectHeader)
  // bytes, so FakeRegister must not read fields through this.
  FakeInstance* instance() const { return static_cast<FakeInstance*>(this->owner()); }
};

class FakeRegister final : public Face<IMoaRegister> {
 public:
  using Face::Face;
  // The entry is filed under the scripting class and its IMoaMmXScript interface, not under the
  // registering class. A failure to add it is returned before `entry` is used.
  MoaError ZAMU_CALL Register(HostRegistryCache* cache, void* context) override {
    HostRegistryEntry* entry = nullptr;
    MoaError code = cache->AddRegistryEntry(context, &kClassIdCScript, &kIID_IMoaMmXScript, &entry);
    if (code != 0) return code;
    return entry->SetEntryValue(kEntryTypeText, kMessageTable, 0, "msgTable");
  }
};

class FakeXScript final : public Face<IMoaMmXScript> {
 public:
  using Face::Face;
  // Only selector 0, the `new` line of the message table, does anything; other selectors answer 0
  // and leave the result alone. For `new`, the value interface of this same owner is queried,
  // which sets up the instance, and is then wrapped as the call's result.
  MoaError ZAMU_CALL Call(MethodCall* call) override {
    if (call->selector != 0) return 0;
    void* xvalue = nullptr;
    QueryInterface(&kIID_IMoaMmXValue, &xvalue);
    if (xvalue != nullptr) {
      auto* wrap = QueryService<HostXValueServices>(owner(), kIID_HostXValueServices);
      wrap->XValueToValue(static_cast<IMoaMmXValue*>(xvalue), &call->result);
      wrap->Release();
    }
    // A local copy is released, so the handle stored in call->args[0] isn't rewritten here.
    HostValue first = call->args[0];
    auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
    values->ValueRelease(&first);
    values->Release();
    // Drops the reference that QueryInterface gave. It comes last, after the wrapping has used the
    // pointer.
    if (xvalue != nullptr) static_cast<IMoaMmXValue*>(xvalue)->Release();
    return 0;
  }
};

class FakeNotificationClient final : public Face<IMoaNotificationClient> {
 public:
  using Face::Face;
  MoaError ZAMU_CALL OnNotification(const MoaID* notifyId, void*, void* refCon) override {
    // refCon is the FakeInstance passed to Subscribe, so the tick lands on the subscribed object
    // without going through owner().
    if (SameId(*notifyId, kNotifyIdle)) ++static_cast<FakeInstance*>(refCon)->ticks;
    return 0;
  }
};

class FakeXValue final : public Face<IMoaMmXValue> {
 public:
  // Subscribes the object to the idle notification.
  explicit FakeXValue(void* owner) : Face(owner) {
    FakeInstance* self = instance();
    std::strcpy(self->name, "fake");
    self->notifications =
        QueryService<HostNotificationService>(owner, kIID_HostNotificationService);
    void* client = nullptr;
    // Asks for the client as a separate interface object on the same owner; the reference is kept
    // in the instance until LastRelease.
    QueryInterface(&kIID_IMoaNotificationClient, &client);
    self->client = static_cast<IMoaNotificationClient*>(client);
    if (self->notifications != nullptr && self->client != nullptr) {
      self->notifications->Subscribe(self->client, &kNotifyIdle, 0, self);
    }
  }

  MoaError ZAMU_CALL AcceptData(void*) override { return 0; }
  MoaError ZAMU_CALL Unsupported4(uint32_t* out) override { return Unsupported(out); }
  MoaError ZAMU_CALL Unsupported5(uint32_t, uint32_t) override { return kErrNotSupported; }
  MoaError ZAMU_CALL Unsupported6(uint32_t, uint32_t* out) override { return Unsupported(out); }
  MoaError ZAMU_CALL ReadProperty(HostValue*, HostSymbol property, int32_t, HostValue*,
                                  HostValue* out) override {
    auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
    // The answer for a name that matches neither property; `out` is then left untouched.
    MoaError code = kErrNoSuchProperty;
    if (property == SymbolOf(owner(), "Ticks")) {
      code = values->IntegerToValue(instance()->ticks, out);
    } else if (property == SymbolOf(owner(), "Name")) {
      code = values->StringToValue(instance()->name, out);
    }
    values->Release();
    return code;
  }
  // Name takes a string of at most 31 bytes.
  MoaError ZAMU_CALL WriteProperty(HostSymbol property, int32_t, HostValue*,
                                   HostValue* value) override {
    if (property != SymbolOf(owner(), "Name")) return kErrNoSuchProperty;
    auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
    const char* text = nullptr;
    MoaError code = values->ValueStringPtr(value, &text);
    if (code == 0) {
      // Copies at most 31 bytes and leaves name[31] alone. A 40-byte text is cut to its first 31
      // and still answers 0; a 2-byte text is followed by 29 zero bytes.
      std::strncpy(instance()->name, text, sizeof instance()->name - 1);
      // The borrowed text is given back only after the copy, and only when ValueStringPtr
      // succeeded.
      values->ValueReleaseStringPtr(value);
    }
    values->Release();
    return code;
  }
  MoaError ZAMU_CALL ReadPropertyAlt(HostValue* unused, HostSymbol property, int32_t count,
                                     HostValue* indexes, HostValue* out) override {
    return ReadProperty(unused, property, count, indexes, out);
  }
  MoaError ZAMU_CALL Unsupported10(uint32_t, uint32_t) override { return kErrNotSupported; }
  MoaError ZAMU_CALL DeleteItem(HostValue*) override { return kErrNoSuchMethod; }
  MoaError ZAMU_CALL Unsupported12(uint32_t) override { return kErrNotSupported; }
  MoaError ZAMU_CALL AppendItem(HostValue*) override { return kErrNoSuchMethod; }
  // Echo(value) answers its argument. Notify(script, #handler) calls that handler of the
  // script with the script as its only argument and answers the handler's result.
  MoaError ZAMU_CALL CallMethod(MethodCall* call) override {
    // Arguments count from args[1], so Echo(value) needs argCount 2 and Notify(script, #handler)
    // needs 3. With fewer, the call falls through to kErrNoSuchMethod.
    if (call->selector == SymbolOf(owner(), "Echo") && call->argCount >= 2) {
      auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
      // The result becomes a second handle to the same value, so it needs its own reference beside
      // the argument's.
      values->ValueAddRef(&call->args[1]);
      values->Release();
      call->result = call->args[1];
      return 0;
    }
    if (call->selector == SymbolOf(owner(), "Notify") && call->argCount >= 3) {
      auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
      HostSymbol handler = 0;
      values->ValueToSymbol(&call->args[2], &handler);
      values->Release();
      auto* calls = QueryService<HostCallServices>(owner(), kIID_HostCallServices);
      MoaError code = calls->CallScriptHandler(handler, 1, &call->args[1], &call->result);
      calls->Release();
      return code;
    }
    return kErrNoSuchMethod;
  }
  MoaError ZAMU_CALL Unsupported15(uint32_t, uint32_t) override { return kErrNotSupported; }
  MoaError ZAMU_CALL StringForm(HostValue* out) override {
    auto* values = QueryService<HostValueServices>(owner(), kIID_HostValueServices);
    MoaError code = values->StringToValue("<Fake>", out);
    values->Release();
    return code;
  }
  MoaError ZAMU_CALL SymbolForm(HostSymbol* out) override {
    *out = SymbolOf(owner(), "Fake");
    return 0;
  }
  MoaError ZAMU_CALL Unsupported18(uint32_t* out) override { return Unsupported(out); }
  MoaError ZAMU_CALL Unsupported19(uint32_t) override { return kErrNotSupported; }
  MoaError ZAMU_CALL Unsupported20(uint32_t) override { return kErrNotSupported; }

 private:
  // Clears the output so that a caller ignoring the error still reads a defined value.
  static MoaError Unsupported(uint32_t* out) {
    *out = 0;
    return kErrNotSupported;
  }

  // Undoes the constructor: Unsubscribe needs both pointers, so it runs before either is released.
  // Clearing the pointers makes a repeated run do nothing.
  void LastRelease() override {
    FakeInstance* self = instance();
    if (self->notifications != nullptr) {
      if (self->client != nullptr) {
        self->notifications->Unsubscribe(self->client, &kNotifyIdle, 0);
        self->client->Release();
        self->client = nullptr;
      }
      self->notifications->Release();
      self->notifications = nullptr;
    }
  }
};

MoaError ZAMU_CALL InitClassObject(void*) { return 0; }
void ZAMU_CALL DisposeClassObject(void*) {}

using Creator = MoaError (*)(void* owner, void** out);

struct InterfaceRow {
  const MoaID* iid;
  Creator create;
};

struct ClassRow {
  const MoaID* classId;
  uint32_t instanceSize;
  // Room for three; interfaceCount tells how many are filled. A class with a fourth interface
  // needs a larger array.
  InterfaceRow interfaces[3];
  int interfaceCount;
};

const ClassRow kClasses[] = {
    {&kClassIdCRegister,
     sizeof(HostObjectHeader),
     {{&kIID_IMoaRegister, CreateModuleInterface<FakeRegister>}},
     1},
    {&kClassIdCScript,
     sizeof(FakeInstance),
     {{&kIID_IMoaMmXScript, CreateModuleInterface<FakeXScript>},
      {&kIID_IMoaMmXValue, CreateModuleInterface<FakeXValue>},
      {&kIID_IMoaNotificationClient, CreateModuleInterface<FakeNotificationClient>}},
     3},
};

// A null filter matches every row: DllGetClassForm then answers for the first class, and
// DllGetInterface searches all classes for the interface.
bool Matches(const MoaID* filter, const ClassRow& row) {
  return filter == nullptr || SameId(*filter, *row.classId);
}

}  // namespace
}  // namespace zamu

using namespace zamu;

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Builds one record for each class and one for each of its interfaces, then a closing record. With
// the present table that is (1 + 1) + (1 + 3) = 6 records, and 7 are allocated. The block comes
// from the host's allocator and passes to the caller; on failure `out` is null.
FAKE_EXPORT MoaError ZAMU_CALL DllGetClassInfo(HostAllocator* allocator, ClassInfoRecord** out) {
  size_t count = 0;
  for (const ClassRow& row : kClasses) count += 1 + static_cast<size_t>(row.interfaceCount);
  auto* records =
      static_cast<ClassInfoRecord*>(allocator->Alloc((count + 1) * sizeof(ClassInfoRecord)));
  *out = records;
  if (records == nullptr) return kErrOutOfMemory;
  ClassInfoRecord* cursor = records;
  for (const ClassRow& row : kClasses) {
    *cursor++ = ClassInfoRecord{*row.classId, kMoaVersion, kIID_ClassRecord, 1};
    for (int i = 0; i < row.interfaceCount; ++i) {
      *cursor++ = ClassInfoRecord{*row.classId, kMoaVersion, *row.interfaces[i].iid, kMoaVersion};
    }
  }
  cursor->classId = MoaID{};
  cursor->interfaceId = MoaID{};
  return 0;
}

FAKE_EXPORT MoaError ZAMU_CALL DllGetClassForm(const MoaID* classId, uint32_t* instanceSize,
                                               ClassInitFn* init, ClassDisposeFn* dispose) {
  for (const ClassRow& row : kClasses) {
    if (!Matches(classId, row)) continue;
    *instanceSize = row.instanceSize;
    *init = InitClassObject;
    *dispose = DisposeClassObject;
    return 0;
  }
  return kErrNoSuchClass;
}

FAKE_EXPORT MoaError ZAMU_CALL DllGetInterface(void* hostObject, const MoaID* classId,
                                               const MoaID* iid, void** out) {
  for (const ClassRow& row : kClasses) {
    if (!Matches(classId, row)) continue;
    // A class that matches but lacks the interface doesn't end the search; the loop goes on to the
    // next row.
    for (int i = 0; i < row.interfaceCount; ++i) {
      if (SameId(*row.interfaces[i].iid, *iid)) return row.interfaces[i].create(hostObject, out);
    }
  }
  return kErrNoSuchInterface;
}

FAKE_EXPORT MoaError ZAMU_CALL DllGetClassObject(const MoaID*, const MoaID*, void**) {
  return kErrNoSuchClass;
}

FAKE_EXPORT MoaError ZAMU_CALL DllCanUnloadNow() {
  return liveInterfaceObjects == 0 ? 0 : kErrObjectsAlive;
}
