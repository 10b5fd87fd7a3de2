/*
 * Turns the connector's queued records into plain values that tests can compare, and waits on the
 * queue and on sockets up to a deadline. Popped records go through TakeEvent, which copies and
 * then frees them. Expected events are built in the same shape, with EncodeSample supplying the
 * sample bytes, so plain equality decides a match. An event that never came is a value too, CMD
 * -1.
 */
#include "tests/tracker/tracker_test_util.h"

#include <ace/ACE.h>
#include <ace/OS_NS_stropts.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Time_Value.h>

#if defined(_WIN32)
#include <tlhelp32.h>
#include <windows.h>
#else
#include <poll.h>
#endif

#include <fstream>
#include <thread>

namespace zamu {
namespace testing_util {

// Two frames that differ only in their sample bytes print alike, as just the length is shown.
std::ostream& operator<<(std::ostream& out, const Event& event) {
  out << "{CID " << event.cid << ", CMD " << event.cmd;
  if (event.cmd == kCmdFrame)
    out << ", count " << event.count << ", " << event.sampleBytes.size() << " sample bytes";
  return out << "}";
}

Event Opened(int32_t cid) { return Event{cid, kCmdOpened, 0, {}}; }
Event Closed(int32_t cid) { return Event{cid, kCmdClosed, 0, {}}; }
Event ConnectFailed() { return Event{0, kCmdConnectFailed, 0, {}}; }

Event FrameOf(int32_t cid, const std::vector<BlobSample>& samples) {
  std::string bytes;
  for (const BlobSample& s : samples) bytes += EncodeSample(s);
  return Event{cid, kCmdFrame, static_cast<int32_t>(samples.size()), bytes};
}

Event TakeEvent(TrackerEvent* record) {
  if (record == nullptr) return Event{0, -1, 0, {}};
  Event event{record->CID, record->CMD, 0, {}};
  if (record->CMD == kCmdFrame) {
    event.count = record->count;
    // The length is passed because sample bytes may hold zeros; 2 samples give 48 bytes. The copy
    // has to be made before FreeEvent.
    event.sampleBytes.assign(reinterpret_cast<const char*>(record->samples),
                             sizeof(BlobSample) * static_cast<size_t>(record->count));
  }
  FreeEvent(record);
  return event;
}

std::vector<Event> PopAll(CCRConnector& connector) {
  std::vector<Event> events;
  while (TrackerEvent* record = connector.PopEvent()) events.push_back(TakeEvent(record));
  return events;
}

Event WaitForEvent(CCRConnector& connector, std::chrono::milliseconds deadline) {
  TrackerEvent* record = nullptr;
  // The predicate itself pops, so `record` holds the event if one came and stays null if not; the
  // wait's own answer is not needed.
  WaitUntil([&] { return (record = connector.PopEvent()) != nullptr; }, deadline);
  return TakeEvent(record);
}

std::vector<Event> WaitForEvents(CCRConnector& connector,
                                 const std::function<bool(const Event&)>& done,
                                 std::chrono::milliseconds deadline) {
  // One deadline covers the whole run: with 1000 ms given and 400 gone, the next event gets 600.
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::vector<Event> events;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    events.push_back(WaitForEvent(connector, std::max(left, std::chrono::milliseconds(0))));
    // `done` is called once for each real event, in order, and not for CMD -1, so a caller may
    // count in it.
    if (events.back().cmd == -1 || done(events.back())) return events;
  }
}

bool WaitForSocketInput(ACE_HANDLE handle, size_t bytes, bool wantEof,
                        std::chrono::milliseconds deadline) {
  return WaitUntil(
      [&] {
#if defined(_WIN32)
        u_long unread = 0;
#else
        int unread = 0;
#endif
        if (ACE_OS::ioctl(handle, FIONREAD, &unread) != 0 || static_cast<size_t>(unread) < bytes) {
          return false;
        }
        if (!wantEof) return true;
#if defined(_WIN32)
        // The end is there once a peek past the unread bytes finds nothing more to come.
        if (ACE::handle_read_ready(handle, &ACE_Time_Value::zero) != 1) return false;
        std::string peek(static_cast<size_t>(unread) + 1, '\0');
        return ACE_OS::recv(handle, &peek[0], static_cast<int>(peek.size()), MSG_PEEK) ==
               static_cast<ssize_t>(unread);
#else
        // POLLRDHUP has to be asked for and shows the peer's end even while bytes are unread;
        // POLLHUP is reported unasked. The timeout of 0 leaves the waiting to WaitUntil.
        pollfd p = {handle, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
#endif
      },
      deadline);
}

ACE_INET_Addr Loopback(uint16_t port) { return ACE_INET_Addr(port, "127.0.0.1"); }

std::vector<int> WalkCids(CCRConnector& connector) {
  std::vector<int> cids;
  connector.ForEachConnection([&](int cid, CCRClientHandler*) { cids.push_back(cid); });
  return cids;
}

#if defined(_WIN32)
int ThreadCount() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = ::GetCurrentProcessId();
  int threads = 0;
  THREADENTRY32 entry;
  // Thread32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    // The snapshot lists the threads of the whole system, so those of other processes are skipped.
    if (entry.th32OwnerProcessID == self) ++threads;
  }
  ::CloseHandle(snapshot);
  return threads;
}
#else
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int threads = 0;
      status >> threads;
      return threads;
    }
    // Drops the rest of the line, with `key` as scratch, so that only a line's first word is taken
    // as a key.
    std::getline(status, key);
  }
  return -1;
}
#endif

std::vector<BlobSample> Samples(int count, int seed) {
  std::vector<BlobSample> samples;
  for (int i = 0; i < count; ++i) {
    // Seed 2 with i = 1 gives a base of 2001, so the fields are 2001, 2001.25, 2001.5, -2001, 4002
    // and 250.125. The first fields of different seeds stay distinct while count is at most 1000.
    const float base = static_cast<float>(seed * 1000 + i);
    samples.push_back(
        BlobSample{seed * 1000 + i, base + 0.25f, base + 0.5f, -base, base * 2.0f, base / 8.0f});
  }
  return samples;
}

}  // namespace testing_util
}  // namespace zamu
