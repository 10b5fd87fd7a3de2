// A module loaded into the stand-in host: the shared library, its five exports, its class table
// and its registration. Makes host objects of the module's classes and new script objects
// through the message table's handler `new`.
//
//   stage::Host host;
//   std::string error;
//   auto module = stage::ModuleLibrary::Load("libzamu.so", host, &error);  // null on failure
//   HostValue obj = module->New();   // an object value; the caller releases it
//
// The Host must outlive the ModuleLibrary. On destruction the library is closed only when
// DllCanUnloadNow answers 0 and no host object of the module is alive; otherwise a fault is
// counted on the host and the library stays mapped (so nothing left behind calls unmapped code).
#ifndef ZAMU_STAGE_MODULE_LIBRARY_H_
#define ZAMU_STAGE_MODULE_LIBRARY_H_

#include <memory>
#include <string>
#include <vector>

#include "host/moa_exports.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/ref.h"

namespace zamu {
namespace stage {

struct ModuleExports {
  DllGetClassInfoFn getClassInfo;
  DllGetClassFormFn getClassForm;
  DllGetInterfaceFn getInterface;
  DllGetClassObjectFn getClassObject;
  DllCanUnloadNowFn canUnloadNow;
};

class ModuleLibrary {
 public:
  // Opens the library, looks up the five exports and reads the class table (DllGetClassInfo
  // with the host's allocator; the array is freed afterwards). Null with `error` set on failure.
  static std::unique_ptr<ModuleLibrary> Open(const std::string& path, Host& host,
                                             std::string* error);
  // Open, then Register. Null with `error` set when either fails.
  static std::unique_ptr<ModuleLibrary> Load(const std::string& path, Host& host,
                                             std::string* error);

  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  const ModuleExports& exports() const { return exports_; }
  // The class-info records as read, without the terminator.
  const std::vector<ClassInfoRecord>& class_info() const { return classInfo_; }
  // Classes in table order, and the interfaces of one class in table order.
  std::vector<MoaID> Classes() const;
  std::vector<MoaID> InterfacesOf(const MoaID& classId) const;

  // Makes a host object of the class that offers IMoaRegister, calls Register with the host's
  // registry cache and reads back the message table ("msgTable") and the class it was
  // registered for. Answers Register's code, or a failure with `error` set.
  MoaError Register(std::string* error = nullptr);
  const std::string& message_table() const { return messageTable_; }
  // The class that the message table was registered for (the scripting class).
  const MoaID& script_class() const { return scriptClass_; }

  // A host object of `classId` (DllGetClassForm, block, header, initialiser). Empty on failure.
  Ref<IMoaUnknown> CreateObject(const MoaID& classId, MoaError* error = nullptr);

  // The message table's handler `new`: a host object of the scripting class, its IMoaMmXScript,
  // and Call with a MethodCall whose selector is 0, args[0] a value the module releases and the
  // result receiving the new object. Answers that result (one reference for the caller), or
  // the empty value with `error` set.
  HostValue New(MoaError* error = nullptr);

  MoaError CanUnloadNow() const { return exports_.canUnloadNow(); }
  size_t LiveObjects() const;

 private:
  ModuleLibrary(Host& host, void* handle, const ModuleExports& exports);
  bool ReadClassTable(std::string* error);

  Host& host_;
  void* handle_;
  ModuleExports exports_;
  std::vector<ClassInfoRecord> classInfo_;
  std::string messageTable_;
  MoaID scriptClass_{};
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_MODULE_LIBRARY_H_
