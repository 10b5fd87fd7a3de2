// Run mode's bookkeeping: which address each delivered event belongs to, the pauses before a
// reconnect, and when nothing more can come. Also the closing summary's counts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/zamu-host/connection_book.h"
#include "tools/zamu-host/event_tally.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace {

using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

// Drives ConnectionBook and EventTally with made-up time points, so pauses of many seconds are
// checked without waiting. The book is told of an open with Opened and of the events that follow
// with Delivered; TakeDue then hands back the addresses whose pause is over, and the caller must
// report a new Opened for them. The tally only counts events with their times, and turns them into
// text when Summary is called. Times here are offsets from this zero point.
const ConnectionBook::TimePoint t0{};

// Opens wait in a queue, and an opened or failed event takes the oldest one. CID 1 therefore gets
// a:1, the failure uses up b:2, and CID 2 gets c:3.
TEST(ConnectionBook, FirstEventsBelongToTheOpensInTheirOrder) {
  ConnectionBook book(false);
  book.Opened("a:1");
  book.Opened("b:2");  // this one fails
  book.Opened("c:3");
  EXPECT_TRUE(book.Active());
  book.Delivered(kCmdOpened, 1, t0);
  // A failure comes with CID 0, so its place in the order is all that tells which address it
  // belongs to. If it did not take b:2 off the queue, CID 2 would be given the wrong address.
  book.Delivered(kCmdConnectFailed, 0, t0);
  book.Delivered(kCmdOpened, 2, t0);
  EXPECT_EQ(book.AddressOf(1), "a:1");
  EXPECT_EQ(book.AddressOf(2), "c:3");
  EXPECT_EQ(book.AddressOf(3), "");

  book.Delivered(kCmdFrame, 1, t0);
  book.Delivered(kCmdClosed, 1, t0);
  EXPECT_TRUE(book.Active());  // 2 is still open
  book.Delivered(kCmdClosed, 2, t0);
  EXPECT_FALSE(book.Active());
  EXPECT_EQ(book.AddressOf(1), "a:1");                          // kept for the summary
  EXPECT_TRUE(book.TakeDue(t0 + milliseconds(60000)).empty());  // no reconnect asked for
}

// Reconnecting is on, so an event wrongly taken for one of the book's own could schedule a
// reconnect, and Active() would show it.
TEST(ConnectionBook, EventsNotFromItsOpensChangeNothing) {
  ConnectionBook book(true);
  book.Delivered(kCmdOpened, 5, t0);
  book.Delivered(kCmdConnectFailed, 0, t0);
  book.Delivered(kCmdClosed, 9, t0);
  book.Delivered(7, 1, t0);
  EXPECT_FALSE(book.Active());
  EXPECT_EQ(book.AddressOf(5), "");
}

TEST(ConnectionBook, ReconnectPausesDoubleUpToEightSeconds) {
  ConnectionBook book(true);
  ConnectionBook::TimePoint now = t0;
  std::vector<long> pauses;
  // Five failures reach the limit, 500, 1000, 2000, 4000 and 8000 ms, and two more show that it
  // holds. No frame arrives in between, so nothing resets the pause.
  for (int attempt = 0; attempt < 7; ++attempt) {
    book.Opened("a:1");
    book.Delivered(kCmdConnectFailed, 0, now);
    // Nothing is open or being opened here; the waiting reconnect alone keeps the book active.
    EXPECT_TRUE(book.Active());
    ConnectionBook::TimePoint before = now;
    // Step in 100 ms until it is due; it is due exactly once.
    while (book.TakeDue(now).empty()) now += milliseconds(100);
    pauses.push_back(
        static_cast<long>(std::chrono::duration_cast<milliseconds>(now - before).count()));
    // Taking an address removes it, so even a minute later it does not come out again until
    // another Opened and another failure.
    EXPECT_TRUE(book.TakeDue(now + milliseconds(60000)).empty());
  }
  EXPECT_EQ(pauses, (std::vector<long>{500, 1000, 2000, 4000, 8000, 8000, 8000}));
}

TEST(ConnectionBook, AFrameResetsThePauseAndAClosedConnectionIsReopened) {
  ConnectionBook book(true);
  book.Opened("a:1");
  book.Delivered(kCmdOpened, 1, t0);
  book.Delivered(kCmdClosed, 1, t0);  // pause 0.5 s, next 1 s
  // The limit is inclusive: not due at 499 ms, due at 500 ms.
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(499)), Strings{});
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(500)), Strings{"a:1"});
  // An address that has been taken no longer counts as waiting. A caller that asks Active() before
  // it has reported the new Opened would conclude that nothing more can come.
  EXPECT_FALSE(book.Active());  // until the reconnect's Open is made

  book.Opened("a:1");
  // The reconnect has a new CID, yet the longer pause still applies: it goes with the address, and
  // a successful open alone does not shorten it.
  book.Delivered(kCmdOpened, 2, t0);
  book.Delivered(kCmdClosed, 2, t0);  // no frame came: 1 s
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(999)), Strings{});
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(1000)), Strings{"a:1"});

  book.Opened("a:1");
  book.Delivered(kCmdOpened, 3, t0);
  book.Delivered(kCmdFrame, 3, t0);  // a frame: back to 0.5 s
  book.Delivered(kCmdClosed, 3, t0);
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(500)), Strings{"a:1"});
}

// The closes at 10, 20 and 30 ms fall due at 510, 520 and 530 ms. At 525 ms c:3 and a:1 are ready,
// in the order they closed and not the order they were opened, and b:2 has to wait.
TEST(ConnectionBook, DueAddressesComeOutOldestFirst) {
  ConnectionBook book(true);
  for (const char* address : {"a:1", "b:2", "c:3"}) book.Opened(address);
  book.Delivered(kCmdOpened, 1, t0);
  book.Delivered(kCmdOpened, 2, t0);
  book.Delivered(kCmdOpened, 3, t0);
  book.Delivered(kCmdClosed, 3, t0 + milliseconds(10));
  book.Delivered(kCmdClosed, 1, t0 + milliseconds(20));
  book.Delivered(kCmdClosed, 2, t0 + milliseconds(30));
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(525)), (Strings{"c:3", "a:1"}));
  EXPECT_EQ(book.TakeDue(t0 + milliseconds(600)), Strings{"b:2"});
}

// Connection 1 has 5 + 4 = 9 blobs and closes at 250 ms, 50 ms after its last frame at 200 ms.
// Connection 2 had its last frame at 300 ms and the run stops at 1500 ms, hence 1.200 s.
TEST(EventTally, SummaryCountsKindsAndFramesAndBlobsPerConnection) {
  EventTally tally;
  // Hides the file's t0, which is declared with ConnectionBook's type. A time_point made without a
  // value stands at its clock's epoch.
  const EventTally::TimePoint t0;
  tally.Count(kCmdOpened, 1, 0, t0);
  tally.Count(kCmdConnectFailed, 0, 0, t0);
  tally.Count(kCmdOpened, 2, 0, t0 + milliseconds(1));
  tally.Count(kCmdFrame, 1, 5, t0 + milliseconds(100));
  tally.Count(kCmdFrame, 1, 4, t0 + milliseconds(200));
  tally.Count(kCmdFrame, 2, 0, t0 + milliseconds(300));
  tally.Count(kCmdClosed, 1, 0, t0 + milliseconds(250));
  tally.Count(kCmdOpened, 3, 0, t0 + milliseconds(400));
  tally.Count(kCmdClosed, 3, 0, t0 + milliseconds(410));
  tally.Count(kCmdOpened, 4, 0, t0 + milliseconds(500));
  EXPECT_EQ(tally.events(), 10u);
  std::vector<std::string> asked;
  // CID 2 has no address, so its line must leave out the parentheses.
  auto addressOf = [](int32_t cid) { return cid == 2 ? "" : cid == 4 ? "b:2" : "a:1"; };
  // Records the questions as well as answering them. Connections 1 and 3 both ended on a:1, which
  // may be asked about once; b:2 is not asked about, because connection 4 is still open.
  auto accepts = [&](const std::string& address) {
    asked.push_back(address);
    return true;
  };
  EXPECT_EQ(tally.Summary(addressOf, 1234, t0 + milliseconds(1500), accepts),
            "events: 4 opened, 1 failed, 2 closed, 3 frames\n"
            "connection 1 (a:1): 2 frames, 9 blobs; closed 0.250 s after it opened, 0.050 s after "
            "its last frame\n"
            "connection 2: 1 frames, 0 blobs; open when the run stopped, its last frame 1.200 s "
            "before\n"
            "connection 3 (a:1): 0 frames, 0 blobs; closed 0.010 s after it opened, before any "
            "frame\n"
            "connection 4 (b:2): 0 frames, 0 blobs; open when the run stopped, no frame yet\n"
            "connections 1, 3 ended while a:1 still accepts connections: the tracker closed them, "
            "or sent what the module refuses (a CMD 2 says no more); zamu-tracker check a:1 shows "
            "which\n"
            "idle notifications sent: 1234\n");
  EXPECT_EQ(asked, std::vector<std::string>{"a:1"}) << "once per address that ended";
  // A tracker that has gone away gets no such line.
  std::string gone = tally.Summary(addressOf, 1, t0, [](const std::string&) { return false; });
  EXPECT_EQ(gone.find("still accepts"), std::string::npos) << gone;
}

}  // namespace
}  // namespace zamu
