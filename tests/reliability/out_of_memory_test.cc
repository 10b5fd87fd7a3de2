// The host's allocator running dry while objects are made. Without a new-handler `new` reports
// the failure and leaves nothing behind; with one, the module keeps asking after each call of
// the handler and the object is made whole.
#include <gtest/gtest.h>

#include <new>

#include "tests/reliability/xtra_session.h"

namespace zamu {
namespace reliability {
namespace {

int newHandlerCalls = 0;
void CountingNewHandler() { ++newHandlerCalls; }

class OutOfHostMemory : public XtraSession {
 protected:
  void TearDown() override {
    std::set_new_handler(nullptr);
    XtraSession::TearDown();
  }
};

TEST_F(OutOfHostMemory, WithoutNewHandlerNewFailsAndLeavesNothing) {
  const size_t blocks = host_.LiveBlocks();
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(::testing::Message() << failing << " allocations failing");
    host_.FailNextAllocations(failing);
    MoaError error = 0;
    HostValue object = module_->New(&error);
    host_.FailNextAllocations(0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(host_.KindOf(object), stage::ValueKind::kVoid);
    host_.Release(object);
    EXPECT_EQ(module_->CanUnloadNow(), 0);
    EXPECT_EQ(host_.LiveBlocks(), blocks);
    EXPECT_EQ(host_.Subscriptions(), 0u);
  }
  HostValue object = NewObject();  // and the module still works
  EXPECT_EQ(ReadPrinted(object, "DirectorCode"), "\"UTF-8\"");
  host_.Release(object);
}

TEST_F(OutOfHostMemory, NewHandlerRidesOutFailingAllocations) {
#if defined(_WIN32)
  GTEST_SKIP() << "the DLL links its own C++ runtime, whose new-handler this program can't set";
#endif
  std::set_new_handler(&CountingNewHandler);
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(::testing::Message() << failing << " allocations failing");
    newHandlerCalls = 0;
    host_.FailNextAllocations(failing);
    HostValue object = NewObject();
    EXPECT_EQ(newHandlerCalls, failing);
    EXPECT_EQ(ReadPrinted(object, "CIDcount"), "0");
    host_.Release(object);
    EXPECT_EQ(module_->CanUnloadNow(), 0);
  }
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
