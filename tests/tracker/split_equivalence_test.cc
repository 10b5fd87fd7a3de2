// However a stream is cut into segments, it yields the same events and the same close.
#include <gtest/gtest.h>

#include <functional>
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
using testing_util::kDeadline;
using testing_util::Opened;
using testing_util::Samples;

const std::string kMarker(kFrameMarker, sizeof kFrameMarker);

struct Piece {
  std::string bytes;
  std::vector<BlobSample> frame;  // the samples of the event these bytes complete, if any
  // Kept apart from `frame` because an empty `frame` could mean two things: Frame({}) completes a
  // CMD 3 of no samples, while a lone marker made by Bytes completes no event.
  bool yieldsFrame;
};

Piece Frame(const std::vector<BlobSample>& samples) {
  return {EncodeFrame(samples), samples, true};
}
Piece Bytes(const std::string& bytes) { return {bytes, {}, false}; }

struct StreamCase {
  const char* name;
  std::vector<Piece> pieces;
  bool selfCloses;  // the client closes on a fault before the server does
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

std::vector<StreamCase> StreamCases() {
  std::string dirtyHeader = EncodeFrame(Samples(3, 9));
  // Only the first header byte carries the count, so junk in the second and fourth must still give
  // the 3 samples this piece expects.
  dirtyHeader[1] = '\x7F';
  dirtyHeader[3] = '\x01';
  // Two samples take 48 bytes. Cut to 47 and sent under a count of 2 they fail the size check, and
  // the well-formed frame sent after them must yield nothing.
  std::string fortySeven;
  for (const BlobSample& s : Samples(2, 8)) fortySeven += EncodeSample(s);
  fortySeven.resize(47);
  // The unfinished frame stops at 61 bytes although its 4 samples alone take 96, so it gives no
  // event before the close. The overlong run is one byte past the 8192 a frame may hold and has no
  // end marker.
  return {
      {"FramesThenPeerClose",
       {Frame({}), Frame(Samples(1, 1)), Bytes(kMarker), Frame(Samples(255, 2)),
        Piece{dirtyHeader, Samples(3, 9), true}, Bytes(kMarker + kMarker), Frame(Samples(2, 3))},
       false},
      {"UnfinishedFrameAtPeerClose",
       {Frame(Samples(5, 4)), Bytes(EncodeFrame(Samples(4, 5)).substr(0, 61))},
       false},
      {"RejectedFrame",
       {Frame(Samples(2, 6)), Frame(Samples(1, 7)), Bytes(EncodeRawFrame(2, fortySeven)),
        Bytes(EncodeFrame(Samples(3, 10)))},
       true},
      {"OverlongFrame", {Frame(Samples(1, 11)), Bytes(std::string(8193, '\x05'))}, true},
  };
}

struct SendMode {
  const char* name;
  std::function<bool(ScriptedTrackerServer&, size_t, const std::string&)> send;
};

std::vector<SendMode> SendModes() {
  return {
      {"Whole", [](auto& s, size_t i, const std::string& b) { return s.Send(i, b); }},
      {"ByteByByte", [](auto& s, size_t i, const std::string& b) { return s.SendBytewise(i, b); }},
      {"SmallRandomPieces",
       [](auto& s, size_t i, const std::string& b) { return s.SendRandomSplit(i, b, 1, 7); }},
      {"MediumRandomPieces",
       [](auto& s, size_t i, const std::string& b) { return s.SendRandomSplit(i, b, 2, 100); }},
      {"LargeRandomPieces",
       [](auto& s, size_t i, const std::string& b) { return s.SendRandomSplit(i, b, 3, 9000); }},
  };
}

class SplitEquivalence : public ::testing::TestWithParam<StreamCase> {};

// The modes share one server and one connector but not a connection: mode i sends on the server's
// connection i, which the client knows as CID i + 1.
TEST_P(SplitEquivalence, EveryCutGivesTheSameEventsAndClose) {
  const StreamCase& c = GetParam();
  std::string stream;
  for (const Piece& piece : c.pieces) stream += piece.bytes;

  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  CCRConnector connector;
  ASSERT_NE(-1, connector.StartNetworkThread());

  const std::vector<SendMode> modes = SendModes();
  for (size_t i = 0; i < modes.size(); ++i) {
    SCOPED_TRACE(modes[i].name);
    const int cid = static_cast<int>(i) + 1;
    std::vector<Event> expected{Opened(cid)};
    for (const Piece& piece : c.pieces) {
      if (piece.yieldsFrame) expected.push_back(FrameOf(cid, piece.frame));
    }
    expected.push_back(Closed(cid));

    ASSERT_EQ(0, connector.OpenConnection(testing_util::Loopback(server.port())));
    ASSERT_TRUE(server.WaitForConnections(i + 1, kDeadline));
    // After a fault the client closes, so the rest of the stream may fail to go out.
    const bool sent = modes[i].send(server, i, stream);
    if (!c.selfCloses) {
      ASSERT_TRUE(sent);
    }
    // Without a fault, this close is what brings the CMD 2, after the bytes already sent.
    ASSERT_TRUE(server.Close(i));
    // Whole lists are compared, so a lost, extra or reordered event fails, and a close that never
    // comes shows as a final CMD -1.
    EXPECT_EQ(expected, testing_util::WaitForEvents(
                            connector, [](const Event& e) { return e.cmd == kCmdClosed; }));
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Streams, SplitEquivalence, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zamu
