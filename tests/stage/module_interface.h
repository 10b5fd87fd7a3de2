// An interface object as a module makes one, for the stand-in's tests that play the module: it
// lives in a block from its owner's allocator and holds (count + 1) references to the owner.
#ifndef ZAMU_TESTS_STAGE_MODULE_INTERFACE_H_
#define ZAMU_TESTS_STAGE_MODULE_INTERFACE_H_

#include <atomic>
#include <cstdint>
#include <new>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"

namespace zamu {

template <typename Interface>
class ModuleInterface : public Interface {
 public:
  // `live`, when given, counts the interface objects alive (on the host thread).
  explicit ModuleInterface(void* owner, int* live = nullptr) : owner_(owner), live_(live) {
    HostObjectUnknown(owner)->AddRef();
    HostObjectUnknown(owner)->AddRef();
    if (live_ != nullptr) ++*live_;
  }

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    return HostObjectUnknown(owner_)->QueryInterface(iid, out);
  }
  uint32_t ZAMU_CALL AddRef() override {
    HostObjectUnknown(owner_)->AddRef();
    return ++refs_;
  }
  uint32_t ZAMU_CALL Release() override {
    void* owner = owner_;
    uint32_t left = --refs_;
    if (left == 0) {
      LastRelease();
      int* live = live_;
      HostObjectHeaderOf(owner)->allocator->Free(this);  // trivially destructible
      if (live != nullptr) --*live;
      HostObjectUnknown(owner)->Release();
    }
    HostObjectUnknown(owner)->Release();
    return left;
  }

 protected:
  // Runs before the block is freed.
  virtual void LastRelease() {}
  void* owner() const { return owner_; }

 private:
  void* owner_;
  int* live_;
  std::atomic<uint32_t> refs_{1};
};

// Makes an Object(owner) in a block from the owner's allocator.
template <typename Object>
MoaError CreateModuleInterface(void* owner, void** out) {
  void* memory = HostObjectHeaderOf(owner)->allocator->Alloc(sizeof(Object));
  if (memory == nullptr) {
    *out = nullptr;
    return kErrOutOfMemory;
  }
  *out = new (memory) Object(owner);
  return 0;
}

}  // namespace zamu

#endif  // ZAMU_TESTS_STAGE_MODULE_INTERFACE_H_
