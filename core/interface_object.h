// The IMoaUnknown plumbing shared by every interface object of the module: an object lives in a
// block from its owner's host allocator, forwards queries to its owner (the host object), and
// holds (its count + 1) references to that owner while it lives.
#ifndef ZAMU_CORE_INTERFACE_OBJECT_H_
#define ZAMU_CORE_INTERFACE_OBJECT_H_

#include <atomic>
#include <cstdint>
#include <new>

#include "core/allocate_from_host.h"
#include "core/object_count.h"
#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

// Derived names the concrete class; it may define `void OnFinalRelease()`, which runs when the
// count reaches 0, before the block is given back.
template <typename Derived, typename Interface>
class InterfaceObject : public Interface {
 public:
  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    return HostObjectUnknown(owner_)->QueryInterface(iid, out);
  }

  uint32_t ZAMU_CALL AddRef() override {
    HostObjectUnknown(owner_)->AddRef();
    return static_cast<uint32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }

  uint32_t ZAMU_CALL Release() override {
    const int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    IMoaUnknown* owner = HostObjectUnknown(owner_);
    if (left == 0) {
      Derived* self = static_cast<Derived*>(this);
      self->OnFinalRelease();
      HostAllocator* allocator = HostObjectHeaderOf(owner_)->allocator;
      void* block = self;
      self->~Derived();
      allocator->Free(block);
      LowerModuleObjectCount();
      owner->Release();
    }
    owner->Release();
    return static_cast<uint32_t>(left);
  }

  // Every creator: a new object for `hostObject` in *out, or kErrOutOfMemory and null.
  static MoaError Create(void* hostObject, void** out) noexcept {
    void* block = AllocateFromHost(sizeof(Derived), HostObjectHeaderOf(hostObject)->allocator);
    if (block == nullptr) {
      *out = nullptr;
      return kErrOutOfMemory;
    }
    Derived* object = new (block) Derived(hostObject);
    IMoaUnknown* owner = HostObjectUnknown(hostObject);
    owner->AddRef();
    owner->AddRef();
    RaiseModuleObjectCount();
    *out = static_cast<Interface*>(object);
    return 0;
  }

 protected:
  explicit InterfaceObject(void* owner) noexcept : owner_(owner) {}
  ~InterfaceObject() = default;

  void* owner() const { return owner_; }

  // Hook of the last Release; hidden by classes that tear something down.
  void OnFinalRelease() {}

 private:
  void* owner_;                    // the host object
  std::atomic<int32_t> count_{1};  // this object's own references
};

}  // namespace zamu

#endif  // ZAMU_CORE_INTERFACE_OBJECT_H_
