// Peers that misbehave: a megabyte without an end marker (the connection closes at the 8193rd
// byte, the others carry on), a megabyte of nothing but markers (no event, still open), and a
// peer that drips its frames one byte per millisecond.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/reliability/event_recorder.h"
#include "tests/reliability/tracker_frames.h"
#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

constexpr size_t kMegabyte = 1 << 20;

class HostilePeer : public XtraSession {
 protected:
  void SetUp() override {
    XtraSession::SetUp();
    ASSERT_TRUE(server_.ok());
    object_ = NewObject();
    recorder_.Attach(object_);
    // CID 1 is the hostile peer, CID 2 a well-behaved one beside it.
    ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server_.address())}), "0");
    ASSERT_EQ(CallPrinted(object_, "Open", {host_.String(server_.address())}), "0");
    ASSERT_TRUE(server_.WaitForConnections(2, kDeadline));
    ASSERT_NE(CallPrinted(object_, "reactor_run"), "-1");
  }
  void TearDown() override {
    host_.Release(object_);
    XtraSession::TearDown();
  }

  ScriptedTrackerServer server_;
  EventRecorder recorder_{host_};
  HostValue object_ = kEmptyValue;
};

TEST_F(HostilePeer, MegabyteWithoutMarkerClosesOnlyThatConnection) {
  // The client closes after 8193 bytes, so the rest of the write may fail; that is the point.
  server_.Send(0, std::string(kMegabyte, 'A'));
  ASSERT_TRUE(server_.WaitForPeerClose(0, kDeadline));
  ASSERT_TRUE(server_.Send(1, TaggedFrame(2, 0)));

  ASSERT_TRUE(PumpUntil([&] { return recorder_.EventsOf(2).size() == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return recorder_.EventsOf(1).size() == 2; }));
  EXPECT_EQ(Kinds(recorder_.EventsOf(1)), "0 2");
  EXPECT_TRUE(IsTaggedStream(recorder_.EventsOf(2), 2, 1, false));
  EXPECT_TRUE(WaitUntil([&] { return ReadInteger(object_, "CIDcount") == 1; }));
}

TEST_F(HostilePeer, MegabyteOfMarkersYieldsNothingAndKeepsTheConnection) {
  std::string markers;
  markers.reserve(kMegabyte);
  while (markers.size() < kMegabyte) markers.append(kFrameMarker, sizeof kFrameMarker);
  ASSERT_TRUE(server_.Send(0, markers + TaggedFrame(1, 0)));

  ASSERT_TRUE(PumpUntil([&] { return recorder_.EventsOf(1).size() == 2; }));
  EXPECT_TRUE(IsTaggedStream(recorder_.EventsOf(1), 1, 1, false));
  EXPECT_EQ(ReadInteger(object_, "CIDcount"), 2);
}

TEST_F(HostilePeer, DripOfOneBytePerMillisecondStillYieldsExactFrames) {
  const std::string frames = TaggedFrame(1, 0) + TaggedFrame(1, 1);
  std::thread drip([&] {
    for (char byte : frames) {
      if (!server_.Send(0, std::string(1, byte))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.Close(0);
  });
  // The script keeps working while the bytes trickle in.
  const bool delivered = PumpUntil([&] {
    EXPECT_GE(ReadInteger(object_, "CIDcount"), 1);
    return recorder_.EventsOf(1).size() == 4;
  });
  drip.join();
  ASSERT_TRUE(delivered) << Kinds(recorder_.EventsOf(1));
  EXPECT_TRUE(IsTaggedStream(recorder_.EventsOf(1), 1, 2, true));
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
