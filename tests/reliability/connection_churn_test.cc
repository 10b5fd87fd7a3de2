// Two hundred connections open and close while frames flow on them and the script keeps
// listing and counting the open ones.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

constexpr int32_t kConnections = 200;
constexpr int32_t kFramesEach = 3;

using ConnectionChurn = XtraSession;

TEST_F(ConnectionChurn, ListAndCountStayConsistentWhileConnectionsComeAndGo) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  ASSERT_NE(CallPrinted(object, "reactor_run"), "-1");

  // The server serves each connection as soon as it is accepted: its frames, then the close.
  // Connections are accepted in the order they were opened, so connection i has CID i + 1.
  std::atomic<bool> serverFailed{false};
  std::thread traffic([&] {
    for (int32_t i = 0; i < kConnections; ++i) {
      if (!server.WaitForConnections(i + 1, kDeadline)) {
        serverFailed = true;
        return;
      }
      std::string bytes;
      for (int32_t n = 0; n < kFramesEach; ++n) bytes += TaggedFrame(i + 1, n);
      if (!server.SendRandomSplit(i, bytes, i, 40) || !server.Close(i)) serverFailed = true;
    }
  });

  const std::string serverIp = server.address();
  for (int32_t i = 0; i < kConnections; ++i) {
    ASSERT_EQ(CallPrinted(object, "Open", {host_.String(serverIp)}), "0") << "connection " << i + 1;
    const int32_t count = ReadInteger(object, "CIDcount");
    EXPECT_GE(count, 0);
    EXPECT_LE(count, i + 1);
    int32_t previous = INT32_MAX;
    for (const ListedConnection& listed : ConnectionList(object)) {
      EXPECT_LT(listed.cid, previous) << "newest first, each once";
      EXPECT_GE(listed.cid, 1);
      // A connection reset under the walk has no address to show, never another one's.
      EXPECT_TRUE(listed.ip == serverIp || listed.ip.empty()) << listed.ip;
      previous = listed.cid;
    }
    host_.PumpIdle(1);
  }
  traffic.join();
  ASSERT_FALSE(serverFailed);

  const size_t total = kConnections * (kFramesEach + 2);
  ASSERT_TRUE(PumpUntil([&] { return recorder.events().size() >= total; }))
      << recorder.events().size() << " of " << total << " events";
  for (int32_t cid = 1; cid <= kConnections; ++cid) {
    EXPECT_TRUE(IsTaggedStream(recorder.EventsOf(cid), cid, kFramesEach, true));
  }
  EXPECT_EQ(recorder.events().size(), total);
  EXPECT_TRUE(WaitUntil([&] { return ReadInteger(object, "CIDcount") == 0; }));
  EXPECT_TRUE(ConnectionList(object).empty());
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
