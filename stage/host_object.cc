/*
 * Builds the blocks that module classes see as host objects and runs them from class initialiser
 * to last release. A call on a block enters through the table in word 0 and follows word 1 to its
 * HostObject. A query then consults the configured answers, the kept interfaces and finally the
 * module's getInterface. Dead objects stay in the table with a count of zero, so a late call is
 * recorded as a fault.
 */
#include "stage/host_object.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace zamu {
namespace stage {
namespace {

// Word 0 of every block: the object's IMoaUnknown table. It has no data of its own, so the
// rest of the header follows it; word 1 leads back to the HostObject.
class ObjectFace final : public IMoaUnknown {
 public:
  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    return Owner()->Query(iid, out);
  }
  uint32_t ZAMU_CALL AddRef() override { return Owner()->AddRef(); }
  uint32_t ZAMU_CALL Release() override { return Owner()->Release(); }

 private:
  // The face sits at the very start of the block, so its own address serves as the block's
  // address.
  HostObject* Owner() { return static_cast<HostObject*>(HostObjectHeaderOf(this)->hostWord1); }
};
static_assert(sizeof(ObjectFace) == sizeof(void*), "the face is word 0 only");

// Bytes past the words the face needs stay unusable after disposal, so that a module touching
// a disposed object is caught by AddressSanitizer.
[[maybe_unused]] constexpr size_t kFaceBytes = 2 * sizeof(void*);

}  // namespace

// Overwriting a known id keeps one entry per id, so For can stop at the first match.
void QueryAnswers::Set(const MoaID& iid, Host::QueryAnswer answer) {
  for (auto& [id, kept] : answers_) {
    if (SameId(id, iid)) {
      kept = answer;
      return;
    }
  }
  answers_.emplace_back(iid, answer);
}

Host::QueryAnswer QueryAnswers::For(const MoaID& iid) const {
  for (const auto& [id, answer] : answers_) {
    if (SameId(id, iid)) return answer;
  }
  return Host::QueryAnswer::kNormal;
}

HostObject::HostObject(const ClassForm& form, HostCallback* callback, HostAllocator* allocator,
                       FaultLog* faults, const QueryAnswers* answers)
    : form_(form),
      faults_(faults),
      answers_(answers),
      blockSize_(std::max<size_t>(form.instanceSize, sizeof(HostObjectHeader))) {
  // Zeroed memory means the class initialiser finds the instance bytes past the header at zero.
  block_ = std::calloc(blockSize_, 1);
  if (block_ == nullptr) throw std::bad_alloc();
  new (block_) ObjectFace();
  HostObjectHeader* header = HostObjectHeaderOf(block_);
  header->hostWord1 = this;
  header->callback = callback;
  header->allocator = allocator;
}

HostObject::~HostObject() {
#if defined(__SANITIZE_ADDRESS__)
  // The last Release may have poisoned the block, so it is made addressable again before it is
  // freed.
  ASAN_UNPOISON_MEMORY_REGION(block_, blockSize_);
#endif
  std::free(block_);
}

MoaError HostObject::Init() {
  // A class without an initialiser counts as a success. After a failure the count is zeroed
  // directly, so the disposer does not run.
  MoaError code = form_.init != nullptr ? form_.init(block_) : 0;
  if (code != 0) refs_ = 0;
  return code;
}

MoaError HostObject::Query(const MoaID* iid, void** out) {
  faults_->CheckThread("host object");
  if (iid == nullptr || out == nullptr) return kErrBadArgument;
  *out = nullptr;
  if (!alive()) {
    faults_->Record("query on a host object after its last release");
    return kErrNoInterface;
  }
  const Host::QueryAnswer answer = answers_->For(*iid);
  if (answer == Host::QueryAnswer::kRefuse) return kErrNoInterface;
  // For kFailWithInterface the lookup still runs in full, so *out keeps the interface and its
  // reference although the code reports failure.
  const MoaError code = Find(iid, out);
  return answer == Host::QueryAnswer::kFailWithInterface ? kErrNoInterface : code;
}

// The first successful query for an id asks the module and keeps the pointer; the second finds it
// here and only adds a reference. Failed or null answers are not kept, so the module is asked
// again.
MoaError HostObject::Find(const MoaID* iid, void** out) {
  for (const auto& [id, object] : interfaces_) {
    if (SameId(id, *iid)) {
      static_cast<IMoaUnknown*>(object)->AddRef();
      *out = object;
      return 0;
    }
  }
  if (form_.getInterface == nullptr) return kErrNoInterface;
  MoaError code = form_.getInterface(block_, &form_.classId, iid, out);
  if (code == 0 && *out != nullptr) interfaces_.emplace_back(*iid, *out);
  return code;
}

uint32_t HostObject::AddRef() {
  faults_->CheckThread("host object");
  if (!alive()) {
    faults_->Record("AddRef on a host object after its last release");
    return 0;
  }
  return static_cast<uint32_t>(++refs_);
}

uint32_t HostObject::Release() {
  faults_->CheckThread("host object");
  if (!alive()) {
    faults_->Record("host object released after its last release");
    return 0;
  }
  // From a count of 2, the first release answers 1 and the second runs the disposer. The count is
  // already 0 by then, so a disposer that calls AddRef on its own object records a fault.
  if (--refs_ > 0) return static_cast<uint32_t>(refs_);
  if (!interfaces_.empty()) {
    faults_->Record("host object disposed while the module still keeps interface objects of it");
    interfaces_.clear();
  }
  if (form_.dispose != nullptr) form_.dispose(block_);
#if defined(__SANITIZE_ADDRESS__)
  // Poisoning follows the disposer, which still needs the instance bytes. With 8-byte pointers, a
  // 40-byte block keeps 16 bytes usable and loses 24.
  if (blockSize_ > kFaceBytes) {
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block_) + kFaceBytes, blockSize_ - kFaceBytes);
  }
#endif
  return 0;
}

// Drops each entry with this pointer, whatever its id; one left behind would make a later query
// call AddRef on a freed block.
void HostObject::ForgetInterface(const void* interfaceObject) {
  interfaces_.erase(
      std::remove_if(interfaces_.begin(), interfaces_.end(),
                     [&](const auto& entry) { return entry.second == interfaceObject; }),
      interfaces_.end());
}

HostObjectTable::HostObjectTable(HostCallback* callback, HostAllocator* allocator, FaultLog* faults)
    : callback_(callback), allocator_(allocator), faults_(faults) {}

HostObject* HostObjectTable::Make(const ClassForm& form, MoaError* error) {
  // The object joins the table before Init runs, so Find already knows its block during the
  // initialiser.
  objects_.push_back(std::make_unique<HostObject>(form, callback_, allocator_, faults_, &answers_));
  HostObject* object = objects_.back().get();
  *error = object->Init();
  return *error == 0 ? object : nullptr;
}

const HostObject* HostObjectTable::Find(const void* block) const {
  for (const auto& object : objects_) {
    if (object->block() == block) return object.get();
  }
  return nullptr;
}

void HostObjectTable::ForgetInterface(const void* interfaceObject) {
  // The pointer does not tell which object kept it, so all are asked; an unknown pointer changes
  // nothing.
  for (const auto& object : objects_) object->ForgetInterface(interfaceObject);
}

size_t HostObjectTable::Live(const void* owner) const {
  return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(), [&](const auto& o) {
    return o->alive() && (owner == nullptr || o->owner() == owner);
  }));
}

}  // namespace stage
}  // namespace zamu
