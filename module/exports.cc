// The five functions the host looks up by name; everything else in the module stays hidden.
#include "module/exports.h"

#include <cstring>
#include <type_traits>

#include "core/object_count.h"
#include "host/moa_ids.h"
#include "module/class_table.h"

namespace zamu {

namespace {

// Any nonzero value would end the walk. The exports ignore what EnumerateClasses returns, so this
// one never reaches the host.
constexpr MoaError kStopWalk = 1;

// Context of the class form walk. The three pointers are the host's own out parameters, and each
// may be null when that part isn't wanted.
struct ClassForm {
  bool found = false;
  uint32_t* instanceSize;
  ClassInitFn* init;
  ClassDisposeFn* dispose;
};

MoaError TakeClassForm(const MoaID*, uint32_t, uint32_t instanceSize, ClassInitFn init,
                       ClassDisposeFn dispose, void* context) {
  ClassForm* form = static_cast<ClassForm*>(context);
  if (form->instanceSize != nullptr) *form->instanceSize = instanceSize;
  if (form->init != nullptr) *form->init = init;
  if (form->dispose != nullptr) *form->dispose = dispose;
  form->found = true;
  // The first class visited is enough, so a null class id yields the form of CRegister, the first
  // in the table.
  return kStopWalk;
}

struct InterfaceSearch {
  const MoaID* wanted;
  CreatorFn creator = nullptr;
};

// Passes over other ids by answering 0. With no class filter the search runs on through both
// classes and takes the first match.
MoaError FindCreator(const MoaID*, uint32_t, const MoaID* iid, uint32_t, CreatorFn creator,
                     void* context) {
  InterfaceSearch* search = static_cast<InterfaceSearch*>(context);
  if (!SameId(*iid, *search->wanted)) return 0;
  search->creator = creator;
  return kStopWalk;
}

MoaError CountClass(const MoaID*, uint32_t, uint32_t, ClassInitFn, ClassDisposeFn, void* context) {
  ++*static_cast<uint32_t*>(context);
  return 0;
}

MoaError CountInterface(const MoaID*, uint32_t, const MoaID*, uint32_t, CreatorFn, void* context) {
  ++*static_cast<uint32_t*>(context);
  return 0;
}

// A class gets a record of its own ahead of its interfaces, marked by kIID_ClassRecord in the
// place of an interface id.
MoaError WriteClassRecord(const MoaID* classId, uint32_t classVersion, uint32_t, ClassInitFn,
                          ClassDisposeFn, void* context) {
  // A reference to the caller's pointer, so the advance carries over to the next callback,
  // whichever of the two it is.
  ClassInfoRecord*& cursor = *static_cast<ClassInfoRecord**>(context);
  *cursor++ = ClassInfoRecord{*classId, classVersion, kIID_ClassRecord, 1};
  return 0;
}

MoaError WriteInterfaceRecord(const MoaID* classId, uint32_t classVersion, const MoaID* iid,
                              uint32_t iidVersion, CreatorFn, void* context) {
  ClassInfoRecord*& cursor = *static_cast<ClassInfoRecord**>(context);
  *cursor++ = ClassInfoRecord{*classId, classVersion, *iid, iidVersion};
  return 0;
}

}  // namespace

ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassInfo(HostAllocator* allocator, ClassInfoRecord** out) {
  if (out == nullptr) return kErrOutOfMemory;
  uint32_t records = 0;
  EnumerateClasses(nullptr, &records, &CountClass, &CountInterface);
  // One record more than counted, for the terminator: 2 classes and 4 interfaces make 6, so space
  // for 7 is requested.
  const uint32_t bytes = (records + 1) * static_cast<uint32_t>(sizeof(ClassInfoRecord));
  void* block = allocator != nullptr ? allocator->Alloc(bytes) : nullptr;
  *out = static_cast<ClassInfoRecord*>(block);
  if (block == nullptr) return kErrOutOfMemory;

  ClassInfoRecord* cursor = *out;
  // Must visit the same entries as the counting walk, or the writes would not fit the block. On
  // success the block is left to the host.
  EnumerateClasses(nullptr, &cursor, &WriteClassRecord, &WriteInterfaceRecord);
  std::memset(cursor, 0, sizeof *cursor);  // the terminator: zero ids, and no stray bytes
  return 0;
}

ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassForm(const MoaID* classId, uint32_t* instanceSize,
                                               ClassInitFn* init, ClassDisposeFn* dispose) {
  ClassForm form;
  form.instanceSize = instanceSize;
  form.init = init;
  form.dispose = dispose;
  EnumerateClasses(classId, &form, &TakeClassForm, nullptr);
  return form.found ? 0 : kErrNoSuchClass;
}

// The creator is only remembered during the walk and called after it; its result code goes back to
// the host unchanged.
ZAMU_EXPORT MoaError ZAMU_CALL DllGetInterface(void* hostObject, const MoaID* classId,
                                               const MoaID* iid, void** out) {
  if (iid == nullptr || out == nullptr) return kErrNoSuchInterface;
  InterfaceSearch search;
  search.wanted = iid;
  EnumerateClasses(classId, &search, nullptr, &FindCreator);
  if (search.creator == nullptr) return kErrNoSuchInterface;
  return search.creator(hostObject, out);
}

// Class objects aren't offered, so the answer is the same for every id.
ZAMU_EXPORT MoaError ZAMU_CALL DllGetClassObject(const MoaID*, const MoaID*, void**) {
  return kErrNoSuchClass;
}

// Answers 0, meaning the module may be unloaded, only when the count of live objects is zero.
ZAMU_EXPORT MoaError ZAMU_CALL DllCanUnloadNow() {
  return ModuleObjectCount() == 0 ? 0 : kErrObjectsAlive;
}

// Compares each export with its declared function type, so a changed signature breaks the build
// and not a call from the host.
static_assert(std::is_same_v<decltype(&DllGetClassInfo), DllGetClassInfoFn>);
static_assert(std::is_same_v<decltype(&DllGetClassForm), DllGetClassFormFn>);
static_assert(std::is_same_v<decltype(&DllGetInterface), DllGetInterfaceFn>);
static_assert(std::is_same_v<decltype(&DllGetClassObject), DllGetClassObjectFn>);
static_assert(std::is_same_v<decltype(&DllCanUnloadNow), DllCanUnloadNowFn>);

}  // namespace zamu
