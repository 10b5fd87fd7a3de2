// Connections as a script sees them: the connection list and count, and the disposal of an
// object whose connections are still open and whose events are still queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

class ConnectionsTest : public XtraObjectTest {
 protected:
  void SetUp() override {
    XtraObjectTest::SetUp();
    ASSERT_TRUE(server_.ok());
  }

  void OpenConnections(size_t count) {
    // The accept count keeps growing over a test, so the wait is for the earlier count plus the
    // new ones. Once it ends, the server-side indices before to before + count - 1 can be used
    // with Send and Close.
    const size_t before = server_.AcceptedCount();
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server_.address())}), "0");
    }
    ASSERT_TRUE(server_.WaitForConnections(before + count, kWaitDeadline));
  }

  std::string Entry(int cid) {
    return "[#CID: " + std::to_string(cid) + ", #IP: \"" + server_.address() + "\"]";
  }

  ScriptedTrackerServer server_;
};

TEST_F(ConnectionsTest, ListIsEmptyWithoutConnections) {
  EXPECT_EQ(CallPrinted(object_, "GetConnectionList"), "[]");
}

// The list is read once before the network thread runs and again after a close, so the order is
// checked both for a full list and for one with a gap.
TEST_F(ConnectionsTest, ListShowsOpenConnectionsNewestFirstAfterOneClosed) {
  OpenConnections(3);
  EXPECT_EQ(CallPrinted(object_, "GetConnectionList"),
            "[" + Entry(3) + ", " + Entry(2) + ", " + Entry(1) + "]");
  ASSERT_NE(CallPrinted(object_, "reactor_run"), "-1");

  ASSERT_TRUE(server_.Close(1));  // the second accepted: CID 2
  // The close arrives asynchronously, so the count is polled first; reading the list straight away
  // could still show CID 2.
  ASSERT_TRUE(WaitUntil([&] { return ReadPrinted(object_, "CIDcount") == "2"; }));
  const std::string expected = "[" + Entry(3) + ", " + Entry(1) + "]";
  EXPECT_EQ(CallPrinted(object_, "GetConnectionList"), expected);
  EXPECT_EQ(ReadPrinted(object_, "ConnectionList"), expected);
}

TEST_F(ConnectionsTest, DisposalClosesOpenConnectionsAndFreesQueuedEvents) {
  struct Case {
    const char* label;
    bool networkThread;
  };
  for (const Case c : {Case{"idle connector", false}, Case{"running network thread", true}}) {
    SCOPED_TRACE(c.label);
    // Server indices carry on between rounds: the first round uses 0 and 1, the second 2 and 3.
    const size_t first = server_.AcceptedCount();
    ScopedValue script(host_, host_.Script("receiver"));
    ASSERT_EQ(host_.WriteProperty(object_, "ScriptObject", Shared(script.get())), 0);
    OpenConnections(2);
    if (c.networkThread) {
      ASSERT_NE(CallPrinted(object_, "reactor_run"), "-1");
    }
    const std::string frame = EncodeFrame({{1, 0.5f, 0.25f, 0, 0, 0}});
    for (size_t i = first; i < first + 2; ++i) {
      ASSERT_TRUE(server_.Send(i, frame + frame));
    }

    host_.Release(object_);  // nothing was delivered: CMD 0s (and perhaps frames) are queued
    object_ = kEmptyValue;
    EXPECT_EQ(module_->LiveObjects(), 0u);
    EXPECT_EQ(module_->CanUnloadNow(), 0);
    EXPECT_EQ(host_.Subscriptions(), 0u);
    // The one reference left is that of the ScopedValue; the object has given back the one it held
    // through ScriptObject.
    EXPECT_EQ(host_.RefsOf(script.get()), 1);
    for (size_t i = first; i < first + 2; ++i) {
      EXPECT_TRUE(server_.WaitForPeerClose(i, kWaitDeadline));
    }
    // The next round, or TearDown after the last one, needs an object to work on and release.
    object_ = NewObject();
  }
}

}  // namespace
}  // namespace zamu
