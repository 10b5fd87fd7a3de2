// The module's interface objects called as the host calls them, knowing nothing of our
// declarations: word 0 of the object is its table of slots, and each slot is a function that
// takes the object as its first argument, in the COM convention of the platform (__stdcall on
// 32-bit Windows, the one convention elsewhere). Had a slot lost that convention, the host would
// unbalance its stack on the first call while every test that uses our own headers still passed.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/moa_ids.h"
#include "stage/ref.h"
#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"

namespace zamu {
namespace {

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_SIDE_CONVENTION __stdcall
#else
#define HOST_SIDE_CONVENTION
#endif

using QueryFn = int32_t(HOST_SIDE_CONVENTION*)(void* self, const void* iid, void** out);
using CountFn = uint32_t(HOST_SIDE_CONVENTION*)(void* self);
using RegisterFn = int32_t(HOST_SIDE_CONVENTION*)(void* self, void* cache, void* context);

template <typename Fn>
Fn Slot(void* object, int index) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Fn>(table[index]);
}

using ComCallsTest = XtraTest;

TEST_F(ComCallsTest, SlotsAnswerACallerThatKnowsOnlyTheTable) {
  stage::Ref<IMoaUnknown> host = module_->CreateObject(kClassIdCRegister);
  ASSERT_TRUE(host);
  void* object = nullptr;
  ASSERT_EQ(
      module_->exports().getInterface(host.get(), &kClassIdCRegister, &kIID_IMoaRegister, &object),
      0);

  // Called in a loop, a slot with the wrong convention would walk the stack away.
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(Slot<CountFn>(object, 1)(object), 2u);  // AddRef
    ASSERT_EQ(Slot<CountFn>(object, 2)(object), 1u);  // Release
  }
  void* again = nullptr;
  ASSERT_EQ(Slot<QueryFn>(object, 0)(object, &kIID_IMoaRegister, &again), 0);  // QueryInterface
  ASSERT_NE(again, nullptr);
  Slot<CountFn>(again, 2)(again);

  const size_t entries = host_.RegistryEntries().size();
  EXPECT_EQ(Slot<RegisterFn>(object, 3)(object, host_.registry_cache(), nullptr), 0);  // Register
  EXPECT_GT(host_.RegistryEntries().size(), entries);
  EXPECT_EQ(Slot<CountFn>(object, 2)(object), 0u);
  EXPECT_EQ(module_->CanUnloadNow(), 0);
}

}  // namespace
}  // namespace zamu
