// Host objects of module classes. The block the module sees starts with the host's header: word
// 0 is the object's own IMoaUnknown table, word 1 points back to the HostObject, words 2 and 3
// are the callback and the allocator. A query for an interface the object does not have yet goes
// to the module's DllGetInterface; the object then keeps that interface object while it lives.
// The cache holds no reference (the interface object holds references to its owner, so owning it
// would keep both alive for ever): an entry is dropped when the module gives the interface
// object's block back through the allocator.
#ifndef ZAMU_STAGE_HOST_OBJECT_H_
#define ZAMU_STAGE_HOST_OBJECT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "host/moa_interfaces.h"
#include "stage/fault_log.h"
#include "stage/host.h"

namespace zamu {
namespace stage {

// The answers that queries for some interface ids get instead of the usual one.
class QueryAnswers {
 public:
  void Set(const MoaID& iid, Host::QueryAnswer answer);
  Host::QueryAnswer For(const MoaID& iid) const;

 private:
  std::vector<std::pair<MoaID, Host::QueryAnswer>> answers_;
};

class HostObject {
 public:
  HostObject(const ClassForm& form, HostCallback* callback, HostAllocator* allocator,
             FaultLog* faults, const QueryAnswers* answers);
  ~HostObject();
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  // Runs the class initialiser; on failure the object is dead and its block is not used again.
  MoaError Init();

  void* block() const { return block_; }
  IMoaUnknown* unknown() const { return HostObjectUnknown(block_); }
  const void* owner() const { return form_.owner; }
  int32_t refs() const { return refs_; }
  bool alive() const { return refs_ > 0; }

  MoaError Query(const MoaID* iid, void** out);
  uint32_t AddRef();
  // The last release runs the class disposer; the block stays (unusable) until the host goes.
  uint32_t Release();

  void ForgetInterface(const void* interfaceObject);

 private:
  // The interface for `iid`: the kept one, or a new one from the module. Query's usual answer.
  MoaError Find(const MoaID* iid, void** out);

  ClassForm form_;
  FaultLog* faults_;
  const QueryAnswers* answers_;
  void* block_;
  size_t blockSize_;
  int32_t refs_ = 1;
  std::vector<std::pair<MoaID, void*>> interfaces_;
};

class HostObjectTable {
 public:
  HostObjectTable(HostCallback* callback, HostAllocator* allocator, FaultLog* faults);

  // A new object with one reference for the caller, or null with `*error` set.
  HostObject* Make(const ClassForm& form, MoaError* error);
  const HostObject* Find(const void* block) const;
  void ForgetInterface(const void* interfaceObject);
  void SetQueryAnswer(const MoaID& iid, Host::QueryAnswer answer) { answers_.Set(iid, answer); }
  size_t Live(const void* owner) const;  // owner null: every module
  size_t Live() const { return Live(nullptr); }

 private:
  HostCallback* callback_;
  HostAllocator* allocator_;
  FaultLog* faults_;
  QueryAnswers answers_;
  std::deque<std::unique_ptr<HostObject>> objects_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_OBJECT_H_
