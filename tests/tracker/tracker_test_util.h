// Helpers shared by the tracker link tests: events as comparable values, deadline waits on the
// event queue and on sockets, and loopback addresses.
#ifndef ZAMU_TESTS_TRACKER_TRACKER_TEST_UTIL_H_
#define ZAMU_TESTS_TRACKER_TRACKER_TEST_UTIL_H_

#include <ace/INET_Addr.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/wait_until.h"
#include "tools/tracker_server/frame_builder.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace testing_util {

inline constexpr std::chrono::milliseconds kDeadline = kWaitDeadline;

// An event record copied out of the queue.
struct Event {
  int32_t cid = 0;
  int32_t cmd = 0;
  int32_t count = 0;        // CMD 3 only
  std::string sampleBytes;  // CMD 3 only: 24 * count bytes

  bool operator==(const Event& other) const {
    return cid == other.cid && cmd == other.cmd && count == other.count &&
           sampleBytes == other.sampleBytes;
  }
};
std::ostream& operator<<(std::ostream& out, const Event& event);

Event Opened(int32_t cid);
Event Closed(int32_t cid);
Event ConnectFailed();
// The CMD 3 event that a well-formed frame of these samples gives.
Event FrameOf(int32_t cid, const std::vector<BlobSample>& samples);

// Copies and frees a popped record; a null record becomes CMD -1.
Event TakeEvent(TrackerEvent* record);

// Pops every event queued now.
std::vector<Event> PopAll(CCRConnector& connector);
// Polls the queue until an event arrives or the deadline passes (then CMD -1).
Event WaitForEvent(CCRConnector& connector, std::chrono::milliseconds deadline = kDeadline);
// Pops events until one satisfies done (included) or the deadline passes (then returns what it
// has, ending with CMD -1).
std::vector<Event> WaitForEvents(CCRConnector& connector,
                                 const std::function<bool(const Event&)>& done,
                                 std::chrono::milliseconds deadline = kDeadline);

// Waits until the socket holds at least `bytes` unread bytes and, when wantEof, the peer's
// close has arrived too.
bool WaitForSocketInput(ACE_HANDLE handle, size_t bytes, bool wantEof,
                        std::chrono::milliseconds deadline = kDeadline);

ACE_INET_Addr Loopback(uint16_t port);

// CIDs in the registry's walk order.
std::vector<int> WalkCids(CCRConnector& connector);

// Threads of this process now.
int ThreadCount();

// Samples with distinct, recognisable values.
std::vector<BlobSample> Samples(int count, int seed);

}  // namespace testing_util
}  // namespace zamu

#endif  // ZAMU_TESTS_TRACKER_TRACKER_TEST_UTIL_H_
