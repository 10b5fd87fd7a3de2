#include "tests/host/converter_spy.h"

#include <dlfcn.h>
#include <iconv.h>

#include <cstdlib>
#include <new>

namespace zamu {
namespace testing_host {
namespace {

ConverterSpy* active = nullptr;

void* Allocate(size_t size) {
  ConverterSpy* spy = ConverterSpy::Active();
  if (spy != nullptr && spy->TakeAllocationFailure()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (spy != nullptr && block != nullptr) spy->Note({SpyEvent::kAllocate, block, size, "", ""});
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  if (ConverterSpy* spy = ConverterSpy::Active()) spy->Note({SpyEvent::kFree, block, 0, "", ""});
  std::free(block);
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

ConverterSpy::ConverterSpy() { active = this; }
ConverterSpy::~ConverterSpy() { active = nullptr; }

ConverterSpy* ConverterSpy::Active() { return active; }

bool ConverterSpy::TakeAllocationFailure() {
  const bool fail = failNextAllocation_;
  failNextAllocation_ = false;
  return fail;
}

std::vector<SpyEvent> ConverterSpy::Events(SpyEvent::Kind kind) const {
  std::vector<SpyEvent> found;
  for (const SpyEvent& event : events_) {
    if (event.kind == kind) found.push_back(event);
  }
  return found;
}

int ConverterSpy::LiveBlocks() const {
  return static_cast<int>(Events(SpyEvent::kAllocate).size()) -
         static_cast<int>(Events(SpyEvent::kFree).size());
}

int ConverterSpy::LiveDescriptors() const {
  int live = 0;
  for (const SpyEvent& event : events_) {
    if (event.kind == SpyEvent::kOpen && event.address != reinterpret_cast<void*>(-1)) ++live;
    if (event.kind == SpyEvent::kClose) --live;
  }
  return live;
}

}  // namespace testing_host
}  // namespace zamu

using zamu::testing_host::ConverterSpy;
using zamu::testing_host::SpyEvent;

void* operator new[](std::size_t size) {
  void* block = zamu::testing_host::Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return zamu::testing_host::Allocate(size);
}
void operator delete[](void* block) noexcept { zamu::testing_host::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { zamu::testing_host::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  zamu::testing_host::Free(block);
}

extern "C" iconv_t iconv_open(const char* toCode, const char* fromCode) {
  static const auto real =
      zamu::testing_host::Real<iconv_t (*)(const char*, const char*)>("iconv_open");
  iconv_t descriptor = real(toCode, fromCode);
  if (ConverterSpy* spy = ConverterSpy::Active()) {
    spy->Note({SpyEvent::kOpen, static_cast<const void*>(descriptor), 0, toCode, fromCode});
  }
  return descriptor;
}

extern "C" int iconv_close(iconv_t descriptor) {
  static const auto real = zamu::testing_host::Real<int (*)(iconv_t)>("iconv_close");
  if (ConverterSpy* spy = ConverterSpy::Active()) {
    spy->Note({SpyEvent::kClose, static_cast<const void*>(descriptor), 0, "", ""});
  }
  return real(descriptor);
}
