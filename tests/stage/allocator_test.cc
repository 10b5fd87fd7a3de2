// The host allocator: blocks, injected failures and faults instead of crashes.
#include <cstring>

#include <gtest/gtest.h>

#include "stage/host.h"

namespace zamu {
namespace stage {
namespace {

TEST(AllocatorTest, GivesZeroedBlocksAndTracksThem) {
  Host host;
  HostAllocator* allocator = host.allocator();
  auto* a = static_cast<unsigned char*>(allocator->Alloc(40));
  // A request for zero bytes still gets a block of its own, which counts as live and has to be
  // freed.
  void* b = allocator->Alloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(static_cast<void*>(a), b);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a[i], 0) << i;
  EXPECT_EQ(host.LiveBlocks(), 2u);
  EXPECT_EQ(host.BlockSize(a), 40u);
  allocator->Free(a);
  allocator->Free(b);
  EXPECT_EQ(host.LiveBlocks(), 0u);
  // Once freed, the block is unknown to the host: its size reads as 0, and asking for it adds no
  // fault.
  EXPECT_EQ(host.BlockSize(a), 0u);
  EXPECT_EQ(host.FaultCount(), 0u);
}

TEST(AllocatorTest, FailsExactlyTheNextAllocations) {
  Host host;
  // The counter covers the next two calls, so the third succeeds; the failed ones leave no live
  // block behind.
  host.FailNextAllocations(2);
  EXPECT_EQ(host.allocator()->Alloc(8), nullptr);
  EXPECT_EQ(host.allocator()->Alloc(8), nullptr);
  void* third = host.allocator()->Alloc(8);
  EXPECT_NE(third, nullptr);
  host.allocator()->Free(third);
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST(AllocatorTest, FreeingTwiceOrAForeignBlockIsAFault) {
  Host host;
  void* block = host.allocator()->Alloc(12);
  host.allocator()->Free(block);
  // The second free of the block is the first fault and the stack address is the second; null adds
  // none, which gives 2.
  host.allocator()->Free(block);
  int local = 0;
  host.allocator()->Free(&local);
  host.allocator()->Free(nullptr);  // allowed
  EXPECT_EQ(host.FaultCount(), 2u);
}

TEST(AllocatorTest, CountsReferencesAndAnOverReleaseIsAFault) {
  Host host;
  host.allocator()->AddRef();
  EXPECT_EQ(host.AllocatorStats().held, 1);
  host.allocator()->Release();
  EXPECT_EQ(host.AllocatorStats().held, 0);
  EXPECT_EQ(host.FaultCount(), 0u);
  // The count is already 0 here, so this release has no matching AddRef.
  host.allocator()->Release();
  EXPECT_EQ(host.FaultCount(), 1u);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
