// Subscriptions and the idle pump.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "tests/stage/stage_test_util.h"

namespace zamu {
namespace stage {
namespace {

// A notification client run by a test; its count never matters to the host.
class TestClient final : public IMoaNotificationClient {
 public:
  MoaError ZAMU_CALL QueryInterface(const MoaID*, void** out) override {
    *out = nullptr;
    return kErrNoInterface;
  }
  uint32_t ZAMU_CALL AddRef() override { return 1; }
  uint32_t ZAMU_CALL Release() override { return 1; }
  MoaError ZAMU_CALL OnNotification(const MoaID* notifyId, void*, void* refCon) override {
    // The call is recorded before the hook runs, so a hook that looks at ids already sees the
    // current call.
    ids.push_back(*notifyId);
    refCons.push_back(refCon);
    if (onCall) onCall();
    return 0;
  }

  std::vector<MoaID> ids;
  std::vector<void*> refCons;
  std::function<void()> onCall;
};

const MoaID kOtherNotification = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

class NotificationsTest : public ::testing::Test {
 protected:
  Host host_;
  // Declared after host_, so the service reference is given back while the host still exists.
  Ref<HostNotificationService> service_ =
      ServiceOf<HostNotificationService>(host_, kIID_HostNotificationService);
  TestClient a_, b_, c_;
};

TEST_F(NotificationsTest, PumpSendsTheIdleNotificationToEverySubscriber) {
  int refA = 0, refB = 0;
  ASSERT_EQ(service_->Subscribe(&a_, &kNotifyIdle, 0, &refA), 0);
  ASSERT_EQ(service_->Subscribe(&b_, &kNotifyIdle, 0, &refB), 0);
  ASSERT_EQ(service_->Subscribe(&c_, &kOtherNotification, 0, nullptr), 0);
  // Three subscriptions were made but two are counted: this number covers the idle notification
  // alone, and c_ waits for another one.
  EXPECT_EQ(host_.Subscriptions(), 2u);

  // 3 rounds to 2 idle subscribers make 6 deliveries.
  EXPECT_EQ(host_.PumpIdle(3), 6);
  ASSERT_EQ(a_.ids.size(), 3u);
  EXPECT_TRUE(SameId(a_.ids[0], kNotifyIdle));
  // Each client gets back the pointer it subscribed with. Only its address matters, and nothing
  // reads the integer.
  EXPECT_EQ(a_.refCons[2], &refA);
  EXPECT_EQ(b_.refCons.size(), 3u);
  EXPECT_TRUE(c_.ids.empty());
  EXPECT_EQ(host_.Notify(kOtherNotification), 1);

  ASSERT_EQ(service_->Unsubscribe(&a_, &kNotifyIdle, 0), 0);
  EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_EQ(a_.ids.size(), 3u);
  EXPECT_EQ(service_->Unsubscribe(&a_, &kNotifyIdle, 0), kErrNotSubscribed);
  // c_ is subscribed, but under the other ID. A subscription is found by client and notification
  // together, not by client alone.
  EXPECT_EQ(service_->Unsubscribe(&c_, &kNotifyIdle, 0), kErrNotSubscribed);
}

TEST_F(NotificationsTest, AClientMayUnsubscribeItselfDuringThePump) {
  service_->Subscribe(&a_, &kNotifyIdle, 0, nullptr);
  service_->Subscribe(&b_, &kNotifyIdle, 0, nullptr);
  a_.onCall = [this] { service_->Unsubscribe(&a_, &kNotifyIdle, 0); };
  // Round one reaches a_ and b_, round two only b_, which makes 3. b_ must not be skipped in round
  // one when a_ removes itself ahead of it.
  EXPECT_EQ(host_.PumpIdle(2), 3);
  EXPECT_EQ(a_.ids.size(), 1u);
  EXPECT_EQ(b_.ids.size(), 2u);
}

TEST_F(NotificationsTest, AClientUnsubscribedByAnEarlierOneIsNotCalled) {
  service_->Subscribe(&a_, &kNotifyIdle, 0, nullptr);
  service_->Subscribe(&b_, &kNotifyIdle, 0, nullptr);
  // a_ subscribed first and is called first, so b_ is removed while its turn in the same round is
  // still to come.
  a_.onCall = [this] { service_->Unsubscribe(&b_, &kNotifyIdle, 0); };
  EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_TRUE(b_.ids.empty());
}

TEST_F(NotificationsTest, AClientSubscribedDuringThePumpWaitsForTheNextRound) {
  service_->Subscribe(&a_, &kNotifyIdle, 0, nullptr);
  a_.onCall = [this] {
    // This call is already in ids, so the size is 1 on the first call only and b_ is subscribed
    // once.
    if (a_.ids.size() == 1) service_->Subscribe(&b_, &kNotifyIdle, 0, nullptr);
  };
  // The first round has only a_ to call, although b_ joins during it; the second calls both.
  EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_TRUE(b_.ids.empty());
  EXPECT_EQ(host_.PumpIdle(), 2);
  EXPECT_EQ(b_.ids.size(), 1u);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
