/*
 * Loads a module's shared library, resolves its exports, copies its class table and makes objects
 * through it. Open yields a module that knows its classes; Register then finds the registering
 * class, lets it write to the host's registry cache and keeps the message table and scripting
 * class found there. New relies on both, so Register must have succeeded before it. Objects are
 * created with this instance as their owner tag, and the destructor uses the same tag to decide
 * whether the library may be closed.
 */
#include "stage/module_library.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winsock2.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>

#include "host/moa_ids.h"

namespace zamu {
namespace stage {
namespace {

bool IsZeroId(const MoaID& id) { return SameId(id, MoaID{}); }

// Callers may pass no error string; the text is then dropped and only the return value tells of
// the failure.
void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// The platform's loader: LoadLibrary and GetProcAddress on Windows, dlopen and dlsym elsewhere.
#if defined(_WIN32)
void* OpenLibrary(const std::string& path, std::string* reason) {
  // The host keeps the socket library loaded for good: under Wine, unloading a module that was
  // its only user leaves the next module's sockets broken.
  static const bool socketsKept = [] {
    // As the initialiser of a function-local static this runs once, at the first open; later opens
    // reuse the result, and nothing here pairs it with WSACleanup.
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)socketsKept;
  HMODULE handle = ::LoadLibraryA(path.c_str());
  if (handle == nullptr) *reason = "error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(handle);
}
void* FindSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) { ::FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* OpenLibrary(const std::string& path, std::string* reason) {
  // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, instead of at
  // a first call later. RTLD_LOCAL keeps the module's symbols from resolving references in
  // libraries loaded after it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and the text kept; it may also be
    // null.
    const char* text = dlerror();
    *reason = text != nullptr ? text : "unknown";
  }
  return handle;
}
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseLibrary(void* handle) { dlclose(handle); }
#endif

// Answers false and names the export when it is missing, so a chain of lookups stops at the first
// gap and the error tells which one.
template <typename Fn>
bool LookUp(void* handle, const char* name, Fn* out, std::string* error) {
  *out = reinterpret_cast<Fn>(FindSymbol(handle, name));
  if (*out == nullptr) SetError(error, std::string("the module does not export ") + name);
  return *out != nullptr;
}

// The xtra's name from the message table's first line ("xtra Name").
std::string XtraName(const std::string& messageTable) {
  // Without a newline, find answers npos and the whole table is taken as the line. "xtra Demo\nnew
  // object" gives "Demo"; a first line that lacks the five-character prefix gives the fallback
  // "xtra".
  std::string line = messageTable.substr(0, messageTable.find('\n'));
  const std::string prefix = "xtra ";
  return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : "xtra";
}

}  // namespace

ModuleLibrary::ModuleLibrary(Host& host, void* handle, const ModuleExports& exports)
    : host_(host), handle_(handle), exports_(exports) {}

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::string& path, Host& host,
                                                   std::string* error) {
  std::string reason;
  void* handle = OpenLibrary(path, &reason);
  if (handle == nullptr) {
    SetError(error, "cannot open " + path + ": " + reason);
    return nullptr;
  }
  ModuleExports exports{};
  if (!LookUp(handle, kExportGetClassInfo, &exports.getClassInfo, error) ||
      !LookUp(handle, kExportGetClassForm, &exports.getClassForm, error) ||
      !LookUp(handle, kExportGetInterface, &exports.getInterface, error) ||
      !LookUp(handle, kExportGetClassObject, &exports.getClassObject, error) ||
      !LookUp(handle, kExportCanUnloadNow, &exports.canUnloadNow, error)) {
    // No ModuleLibrary owns the handle yet, so it has to be closed by hand on this path.
    CloseLibrary(handle);
    return nullptr;
  }
  // From here the object owns the handle. If the class table cannot be read, dropping `module`
  // runs the destructor, which asks canUnloadNow before closing the library.
  std::unique_ptr<ModuleLibrary> module(new ModuleLibrary(host, handle, exports));
  if (!module->ReadClassTable(error)) return nullptr;
  return module;
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::Load(const std::string& path, Host& host,
                                                   std::string* error) {
  std::unique_ptr<ModuleLibrary> module = Open(path, host, error);
  if (module == nullptr || module->Register(error) != 0) return nullptr;
  return module;
}

ModuleLibrary::~ModuleLibrary() {
  // Live host objects are counted first, and the module is asked whether it can unload only when
  // there are none. Either objection keeps the library mapped.
  size_t live = LiveObjects();
  std::string problem;
  if (live > 0) {
    problem = std::to_string(live) + " host object(s) of the module still alive";
  } else if (MoaError code = exports_.canUnloadNow(); code != 0) {
    problem = "DllCanUnloadNow answered " + std::to_string(code);
  }
  if (!problem.empty()) {
    // Something of the module may still be called: leave its code mapped.
    host_.RecordFault("module not unloaded: " + problem);
    return;
  }
  CloseLibrary(handle_);
}

bool ModuleLibrary::ReadClassTable(std::string* error) {
  ClassInfoRecord* array = nullptr;
  MoaError code = exports_.getClassInfo(host_.allocator(), &array);
  if (code != 0 || array == nullptr) {
    SetError(error, "DllGetClassInfo answered " + std::to_string(code));
    return false;
  }
  // The block's size bounds the walk, so a table without its terminator is caught.
  size_t capacity = host_.BlockSize(array) / sizeof(ClassInfoRecord);
  bool terminated = false;
  for (size_t i = 0; i < capacity; ++i) {
    // Both ids must be zero to end the table; a record with only one zero id is kept as an
    // ordinary record.
    if (IsZeroId(array[i].classId) && IsZeroId(array[i].interfaceId)) {
      terminated = true;
      break;
    }
    classInfo_.push_back(array[i]);
  }
  // The records were copied into classInfo_, so the module's array goes back to the allocator
  // whether or not a terminator was found.
  host_.allocator()->Free(array);
  if (!terminated) {
    SetError(error, "the class-info array has no terminating record within its block");
    return false;
  }
  return true;
}

std::vector<MoaID> ModuleLibrary::Classes() const {
  std::vector<MoaID> classes;
  for (const ClassInfoRecord& record : classInfo_) {
    // A class is listed through its record marked kIID_ClassRecord; its other records name
    // interfaces, which InterfacesOf collects by leaving this marker out.
    if (SameId(record.interfaceId, kIID_ClassRecord)) classes.push_back(record.classId);
  }
  return classes;
}

std::vector<MoaID> ModuleLibrary::InterfacesOf(const MoaID& classId) const {
  std::vector<MoaID> interfaces;
  for (const ClassInfoRecord& record : classInfo_) {
    if (SameId(record.classId, classId) && !SameId(record.interfaceId, kIID_ClassRecord)) {
      interfaces.push_back(record.interfaceId);
    }
  }
  return interfaces;
}

MoaError ModuleLibrary::Register(std::string* error) {
  const MoaID* registerClass = nullptr;
  for (const ClassInfoRecord& record : classInfo_) {
    if (SameId(record.interfaceId, kIID_IMoaRegister)) {
      // Points into classInfo_, which must not change while the pointer is in use. The first class
      // in table order that offers the interface wins.
      registerClass = &record.classId;
      break;
    }
  }
  if (registerClass == nullptr) {
    SetError(error, "no class of the module offers IMoaRegister");
    return kErrNoSuchClass;
  }
  MoaError code = 0;
  Ref<IMoaUnknown> object = CreateObject(*registerClass, &code);
  if (!object) {
    SetError(error, "cannot make the registering object: " + std::to_string(code));
    // Creation can come back empty with code 0; a substitute code keeps a failure from looking
    // like success. The interface query below does the same.
    return code != 0 ? code : kErrNoSuchClass;
  }
  Ref<IMoaRegister> registrar = QueryRef<IMoaRegister>(object.get(), kIID_IMoaRegister, &code);
  if (!registrar) {
    SetError(error, "the registering object has no IMoaRegister: " + std::to_string(code));
    return code != 0 ? code : kErrNoInterface;
  }
  // Remembers how many entries the cache already held, so that only those added by this call are
  // searched. With 2 before and 4 after, entries 2 and 3 are looked at, and the first with a
  // message table is used.
  size_t before = host_.RegistryEntries().size();
  code = registrar->Register(host_.registry_cache(), this);
  if (code != 0) {
    SetError(error, "Register answered " + std::to_string(code));
    return code;
  }
  std::vector<RegistryEntryRecord> entries = host_.RegistryEntries();
  for (size_t i = before; i < entries.size(); ++i) {
    if (const RegistryValue* table = entries[i].Find("msgTable")) {
      messageTable_ = table->bytes;
      scriptClass_ = entries[i].classId;
      return 0;
    }
  }
  SetError(error, "Register entered no message table");
  return kErrNoSuchClass;
}

Ref<IMoaUnknown> ModuleLibrary::CreateObject(const MoaID& classId, MoaError* error) {
  // The form carries `this`, the same pointer LiveObjects passes to the host to count this
  // module's objects.
  ClassForm form{classId, 0, nullptr, nullptr, exports_.getInterface, this};
  // The module writes the size, initialiser and disposer straight into the form, so this must
  // succeed before the host can build the object.
  MoaError code = exports_.getClassForm(&classId, &form.instanceSize, &form.init, &form.dispose);
  if (code != 0) {
    if (error != nullptr) *error = code;
    return Ref<IMoaUnknown>();
  }
  return host_.CreateObject(form, error);
}

HostValue ModuleLibrary::New(MoaError* error) {
  MoaError code = 0;
  Ref<IMoaUnknown> object = CreateObject(scriptClass_, &code);
  Ref<IMoaMmXScript> script;
  if (object) script = QueryRef<IMoaMmXScript>(object.get(), kIID_IMoaMmXScript, &code);
  if (!script) {
    if (error != nullptr) *error = code != 0 ? code : kErrNoInterface;
    return kEmptyValue;
  }
  // The symbol stands in the script object's place as args[0]. The module releases it, so no path
  // here does.
  HostValue args[1] = {host_.Symbol(XtraName(messageTable_))};
  MethodCall call{};
  call.selector = 0;  // the message table's handler number: `new`
  call.result = kEmptyValue;
  call.argCount = 1;
  call.args = args;
  code = script->Call(&call);
  // A call that reports success but leaves the empty value made no object, so it is turned into an
  // error.
  if (code == 0 && host_.KindOf(call.result) == ValueKind::kVoid) code = kErrNoInterface;
  if (error != nullptr) *error = code;
  if (code != 0) {
    // A failing call may still have left a value in the result; it is given back here, since the
    // caller receives only the empty value.
    host_.Release(call.result);
    return kEmptyValue;
  }
  return call.result;
}

size_t ModuleLibrary::LiveObjects() const { return host_.LiveObjectsOf(this); }

}  // namespace stage
}  // namespace zamu
