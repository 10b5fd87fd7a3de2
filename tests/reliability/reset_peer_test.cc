// A connection whose peer reset it before the network thread read anything: its remote
// address can't be read any more, so the list shows it with the empty text, never another
// connection's address; once read, the reset closes it like any other end.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

using ResetPeer = XtraSession;

TEST_F(ResetPeer, ListedWithTheEmptyAddressThenClosed) {
  ScriptedTrackerServer resetting;
  ScriptedTrackerServer server;
  ASSERT_TRUE(resetting.ok());
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);

  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(resetting.address())}), "0");
  ASSERT_TRUE(resetting.WaitForConnections(1, kDeadline));
  ASSERT_TRUE(resetting.Reset(0));

  // No network thread yet: the handler is still registered, its socket already reset.
  auto listed = [&] {
    std::string text;
    for (const ListedConnection& c : ConnectionList(object)) {
      text += std::to_string(c.cid) + "=" + c.ip + " ";
    }
    return text;
  };
  const std::string want = "2= 1=" + server.address() + " ";
  EXPECT_TRUE(WaitUntil([&] { return listed() == want; })) << listed();

  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");
  ASSERT_TRUE(PumpUntil([&] { return recorder.EventsOf(2).size() == 2; }));
  EXPECT_EQ(Kinds(recorder.EventsOf(2)), "0 2");
  EXPECT_TRUE(WaitUntil([&] { return ReadInteger(object, "CIDcount") == 1; }));
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
