// The framing rules, driven one handle_input call at a time: the connection is real, but no
// network thread runs, so the test thread plays the reactor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tracker/tracker_test_util.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace {

using testing_util::Closed;
using testing_util::Event;
using testing_util::FrameOf;
using testing_util::Opened;
using testing_util::PopAll;
using testing_util::Samples;

const std::string kMarker(kFrameMarker, sizeof kFrameMarker);

std::string SampleBytes(const std::vector<BlobSample>& samples) {
  std::string bytes;
  for (const BlobSample& s : samples) bytes += EncodeSample(s);
  return bytes;
}

class UndispatchedConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    ASSERT_EQ(0, connector_.OpenConnection(testing_util::Loopback(server_.port())));
    ASSERT_TRUE(server_.WaitForConnections(1, testing_util::kDeadline));
    connector_.ForEachConnection([&](int, CCRClientHandler* h) { handler_ = h; });
    ASSERT_NE(nullptr, handler_);
    ASSERT_EQ(std::vector<Event>{Opened(1)}, PopAll(connector_));
  }

  // The server sends bytes (then closes, if asked); once all of it is in the client's socket,
  // one call of handle_input as the reactor would make it.
  int Deliver(const std::string& bytes, bool thenClose = false) {
    EXPECT_TRUE(server_.Send(0, bytes));
    if (thenClose) {
      EXPECT_TRUE(server_.Close(0));
    }
    EXPECT_TRUE(testing_util::WaitForSocketInput(handler_->get_handle(), bytes.size(), thenClose));
    return handler_->handle_input(handler_->get_handle());
  }

  // What the reactor does after a -1: the handler queues CMD 2 and deletes itself.
  void CloseAsReactor() {
    handler_->handle_close(handler_->get_handle(), ACE_Event_Handler::READ_MASK);
    handler_ = nullptr;
  }

  ScriptedTrackerServer server_;
  CCRConnector connector_;
  CCRClientHandler* handler_ = nullptr;  // owned by itself
};

struct StreamCase {
  const char* name;
  std::string stream;
  std::vector<Event> frames;  // the CMD 3 events the stream yields
  bool closes;                // handle_input answers -1
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

std::vector<StreamCase> StreamCases() {
  const auto two = Samples(2, 1);
  const auto one = Samples(1, 2);
  const auto three = Samples(3, 3);
  const auto big = Samples(255, 4);
  // Count 2 in byte 0, garbage in the three unexamined bytes.
  std::string dirtyHeader = std::string("\x02\xFF\x01\x07", 4) + SampleBytes(two) + kMarker;
  // A sample whose id is the marker's bytes ends the frame inside its samples.
  BlobSample markerId{0x00564343, 1, 2, 3, 4, 5};
  return {
      {"TwoSamples", EncodeFrame(two), {FrameOf(1, two)}, false},
      {"TwoFramesInOneSegment",
       EncodeFrame(one) + EncodeFrame(three),
       {FrameOf(1, one), FrameOf(1, three)},
       false},
      {"CountZero", EncodeFrame({}), {FrameOf(1, {})}, false},
      {"MarkerAloneAtTheStart", kMarker, {}, false},
      {"MarkerAloneBetweenFrames",
       EncodeFrame(one) + kMarker + kMarker + EncodeFrame(two),
       {FrameOf(1, one), FrameOf(1, two)},
       false},
      {"UnexaminedBytesNotZero", dirtyHeader, {FrameOf(1, two)}, false},
      // More than one read-ahead's worth in one call.
      {"ThreeMaximalFrames",
       EncodeFrame(big) + EncodeFrame(big) + EncodeFrame(big),
       {FrameOf(1, big), FrameOf(1, big), FrameOf(1, big)},
       false},
      {"UnfinishedFrameWaits",
       EncodeFrame(one) + EncodeFrame(two).substr(0, 30),
       {FrameOf(1, one)},
       false},
      {"FortySevenSampleBytes", EncodeRawFrame(2, SampleBytes(two).substr(0, 47)), {}, true},
      {"FortyNineSampleBytes", EncodeRawFrame(2, SampleBytes(two) + "x"), {}, true},
      {"BodyOfOneByte", std::string(1, '\0') + kMarker, {}, true},
      {"BodyOfThreeBytes", std::string(3, '\0') + kMarker, {}, true},
      {"BadFrameDropsWhatFollows",
       EncodeFrame(one) + EncodeRawFrame(1, "") + EncodeFrame(two),
       {FrameOf(1, one)},
       true},
      {"MarkerInsideSamples", EncodeFrame({markerId, markerId}), {}, true},
  };
}

class Framing : public UndispatchedConnection, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(Framing, StreamYieldsItsFramesAndClosesOnlyOnAFault) {
  const StreamCase& c = GetParam();
  const int result = Deliver(c.stream);
  EXPECT_EQ(c.frames, PopAll(connector_));
  EXPECT_EQ(c.closes ? -1 : 0, result);
  if (result == -1) {
    CloseAsReactor();
    EXPECT_EQ(std::vector<Event>{Closed(1)}, PopAll(connector_));
    EXPECT_EQ(0, connector_.ConnectionCount());
  } else {
    EXPECT_EQ(1, connector_.ConnectionCount());
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Framing, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndispatchedConnection, EightThousandOneHundredNinetyTwoBytesAreKeptOneMoreCloses) {
  const std::string filler(8192, '\x01');
  EXPECT_EQ(0, Deliver(filler));
  EXPECT_EQ(1, connector_.ConnectionCount());
  EXPECT_EQ(-1, Deliver("\x01"));
  CloseAsReactor();
  EXPECT_EQ(std::vector<Event>{Closed(1)}, PopAll(connector_));
}

TEST_F(UndispatchedConnection, FrameSpreadOverManyCallsYieldsOneEventAtItsMarker) {
  const auto samples = Samples(3, 5);
  const std::string frame = EncodeFrame(samples);
  for (size_t at = 0; at < frame.size(); at += 5) {
    EXPECT_EQ(0, Deliver(frame.substr(at, 5)));
    if (at + 5 < frame.size()) {
      EXPECT_EQ(std::vector<Event>{}, PopAll(connector_));
    }
  }
  EXPECT_EQ(std::vector<Event>{FrameOf(1, samples)}, PopAll(connector_));
}

TEST_F(UndispatchedConnection, ReadinessThatBringsNoByteCloses) {
  EXPECT_EQ(0, Deliver(EncodeFrame(Samples(1, 6)).substr(0, 10)));
  EXPECT_EQ(-1, handler_->handle_input(handler_->get_handle()));
  CloseAsReactor();
  EXPECT_EQ(std::vector<Event>{Closed(1)}, PopAll(connector_));  // the unfinished frame is gone
}

TEST_F(UndispatchedConnection, PeerCloseAfterCompleteFramesComesAfterTheirEvents) {
  const auto one = Samples(1, 7);
  const auto two = Samples(2, 8);
  // The end of stream ends the call that took the bytes; the next readiness closes.
  EXPECT_EQ(0, Deliver(EncodeFrame(one) + EncodeFrame(two), /*thenClose=*/true));
  EXPECT_EQ((std::vector<Event>{FrameOf(1, one), FrameOf(1, two)}), PopAll(connector_));
  EXPECT_EQ(-1, handler_->handle_input(handler_->get_handle()));
  CloseAsReactor();
  EXPECT_EQ(std::vector<Event>{Closed(1)}, PopAll(connector_));
}

TEST_F(UndispatchedConnection, PeerCloseInTheMiddleOfAFrameDropsIt) {
  const auto one = Samples(1, 9);
  EXPECT_EQ(0, Deliver(EncodeFrame(one) + EncodeFrame(Samples(4, 10)).substr(0, 50), true));
  EXPECT_EQ(std::vector<Event>{FrameOf(1, one)}, PopAll(connector_));
  EXPECT_EQ(-1, handler_->handle_input(handler_->get_handle()));
  CloseAsReactor();
  EXPECT_EQ(std::vector<Event>{Closed(1)}, PopAll(connector_));
}

}  // namespace
}  // namespace zamu
