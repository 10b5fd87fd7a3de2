/*
 * Checks the connector's map from connection id to handler without opening a socket. Tests bind
 * and unbind through Registry, then compare ConnectionCount with what ForEachConnection visits,
 * newest binding first. The two views must agree after each change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/tracker/tracker_test_util.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace {

using testing_util::WalkCids;

// Binds stand-in handler pointers (never dereferenced) and unbinds them before the connector's
// teardown could reach them.
class ConnectionRegistryTest : public ::testing::Test {
 protected:
  // This body runs before the member connector_ is destroyed. Unbinding an id that the test never
  // bound changes nothing.
  ~ConnectionRegistryTest() override {
    for (int cid = 1; cid <= 3; ++cid) connector_.Registry().unbind(cid);
  }

  static CCRClientHandler* StandIn(int cid) {
    static char slots[4];
    // The static array gives ids 1 to 3 distinct, lasting addresses, so comparing pointers tells
    // the entries apart.
    return reinterpret_cast<CCRClientHandler*>(&slots[cid]);
  }

  CCRConnector connector_;
};

TEST_F(ConnectionRegistryTest, NewRegistryIsEmpty) {
  EXPECT_EQ(0, connector_.ConnectionCount());
  int visits = 0;
  connector_.ForEachConnection([&](int, CCRClientHandler*) { ++visits; });
  EXPECT_EQ(0, visits);
}

TEST_F(ConnectionRegistryTest, WalkIsNewestFirstAndFollowsUnbind) {
  for (int cid = 1; cid <= 3; ++cid) ASSERT_EQ(0, connector_.Registry().bind(cid, StandIn(cid)));
  EXPECT_EQ(3, connector_.ConnectionCount());
  EXPECT_EQ((std::vector<int>{3, 2, 1}), WalkCids(connector_));
  connector_.ForEachConnection(
      [&](int cid, CCRClientHandler* handler) { EXPECT_EQ(StandIn(cid), handler); });

  EXPECT_EQ(0, connector_.Registry().unbind(2));
  EXPECT_EQ(2, connector_.ConnectionCount());
  EXPECT_EQ((std::vector<int>{3, 1}), WalkCids(connector_));

  // Unbinding an absent id returns -1 and leaves count and order alone.
  EXPECT_EQ(-1, connector_.Registry().unbind(2));
  EXPECT_EQ(2, connector_.ConnectionCount());
  EXPECT_EQ((std::vector<int>{3, 1}), WalkCids(connector_));
}

TEST_F(ConnectionRegistryTest, BindingAKeyTwiceKeepsTheFirstEntry) {
  ASSERT_EQ(0, connector_.Registry().bind(1, StandIn(1)));
  // A taken id returns 1, not an error, and the new handler is dropped.
  EXPECT_EQ(1, connector_.Registry().bind(1, StandIn(2)));
  connector_.ForEachConnection(
      [&](int, CCRClientHandler* handler) { EXPECT_EQ(StandIn(1), handler); });
  EXPECT_EQ(1, connector_.ConnectionCount());
}

}  // namespace
}  // namespace zamu
