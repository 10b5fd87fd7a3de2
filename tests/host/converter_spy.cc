/*
 * Replaces the process's array new and delete and its iconv open and close with versions that do
 * the real work and also report each call to the spy alive at that moment. The replacements find
 * that spy through one global pointer, set by its constructor and cleared by its destructor; with
 * no spy they simply pass through. Counts of live blocks and descriptors are not kept but worked
 * out from the recorded list of events.
 */
#include "tests/host/converter_spy.h"

#include <iconv.h>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <new>

namespace zamu {
namespace testing_host {
namespace {

ConverterSpy* active = nullptr;

void* Allocate(size_t size) {
  ConverterSpy* spy = ConverterSpy::Active();
  // An injected failure returns before anything is noted, so it leaves no allocate event to
  // unbalance the live count.
  if (spy != nullptr && spy->TakeAllocationFailure()) return nullptr;
  // A zero-size request still needs a non-null block, so one byte is taken; the event keeps the
  // requested size, 0.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (spy != nullptr && block != nullptr) spy->Note({SpyEvent::kAllocate, block, size, "", ""});
  return block;
}

void Free(void* block) {
  // Deleting null is legal and releases nothing; noting it would push the live count one too low.
  if (block == nullptr) return;
  if (ConverterSpy* spy = ConverterSpy::Active()) spy->Note({SpyEvent::kFree, block, 0, "", ""});
  std::free(block);
}

}  // namespace

ConverterSpy::ConverterSpy() { active = this; }
ConverterSpy::~ConverterSpy() { active = nullptr; }

ConverterSpy* ConverterSpy::Active() { return active; }

// Clears the flag as it reads it, so one request fails exactly one allocation.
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
    // A failed open yields -1 and is never closed, so it is not counted: one failed open, one good
    // open and one close give 0.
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
  // Array new must throw on failure, whereas the nothrow form below hands the null back.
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

// The real functions behind the watching ones: the next definition in the process for the
// shared C library, the linker's --wrap for the static libiconv of the Windows build.
#if defined(_WIN32)
extern "C" iconv_t __real_libiconv_open(const char* toCode, const char* fromCode);
extern "C" int __real_libiconv_close(iconv_t descriptor);
#define ZAMU_SPY_OPEN __wrap_libiconv_open
#define ZAMU_SPY_CLOSE __wrap_libiconv_close
#define ZAMU_REAL_OPEN __real_libiconv_open
#define ZAMU_REAL_CLOSE __real_libiconv_close
#else
template <typename Function>
Function Real(const char* name) {
  // RTLD_NEXT skips this program's own definition; finding that one instead would make the wrapper
  // call itself forever.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
#define ZAMU_SPY_OPEN iconv_open
#define ZAMU_SPY_CLOSE iconv_close
#define ZAMU_REAL_OPEN Real<iconv_t (*)(const char*, const char*)>("iconv_open")
#define ZAMU_REAL_CLOSE Real<int (*)(iconv_t)>("iconv_close")
#endif

extern "C" iconv_t ZAMU_SPY_OPEN(const char* toCode, const char* fromCode) {
  static const auto real = ZAMU_REAL_OPEN;
  iconv_t descriptor = real(toCode, fromCode);
  if (ConverterSpy* spy = ConverterSpy::Active()) {
    spy->Note({SpyEvent::kOpen, static_cast<const void*>(descriptor), 0, toCode, fromCode});
  }
  return descriptor;
}

extern "C" int ZAMU_SPY_CLOSE(iconv_t descriptor) {
  static const auto real = ZAMU_REAL_CLOSE;
  if (ConverterSpy* spy = ConverterSpy::Active()) {
    spy->Note({SpyEvent::kClose, static_cast<const void*>(descriptor), 0, "", ""});
  }
  return real(descriptor);
}
