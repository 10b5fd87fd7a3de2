// A connection whose peer reset it before the network thread read anything: its remote
// address can't be read any more, so the list shows it with the empty text, never another
// connection's address; once read, the reset closes it like any other end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/fuzz/loopback_listener.h"
#include "tests/reliability/event_recorder.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

using ResetPeer = XtraSession;

TEST_F(ResetPeer, ListedWithTheEmptyAddressThenClosed) {
  fuzz::LoopbackListener resetting;
  ScriptedTrackerServer server;
  ASSERT_TRUE(resetting.ok());
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);

  ASSERT_EQ(Call(object, "Open", {host_.String(server.address())}), "0");
  ASSERT_EQ(Call(object, "Open", {host_.String("127.0.0.1:" + std::to_string(resetting.port()))}),
            "0");
  const int peer = resetting.Accept(kDeadline);
  ASSERT_GE(peer, 0);
  const linger abort = {1, 0};  // close with a reset instead of an orderly end
  ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  close(peer);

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

  ASSERT_NE(Call(object, "reactor_run"), "-1");
  ASSERT_TRUE(PumpUntil([&] { return recorder.EventsOf(2).size() == 2; }));
  EXPECT_EQ(Kinds(recorder.EventsOf(2)), "0 2");
  EXPECT_TRUE(WaitUntil([&] { return ReadInteger(object, "CIDcount") == 1; }));
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
