// Fuzz target: a tracker byte stream through a real connector, network thread and client
// handler over loopback. The peer sends the input and closes; the events that come out must be
// exactly those the reference cut predicts, every record must be freed and the connection must
// leave the registry.
#include <ace/INET_Addr.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "tests/fuzz/loopback_listener.h"
#include "tests/fuzz/rig_target.h"
#include "tests/support/reference_cut.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace fuzz {
namespace {

constexpr std::chrono::milliseconds kDeadline{20000};
constexpr int kConnectAttempts = 20;  // a 10 µs connect can time out on a loaded machine

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "tracker stream: %s %s\n", what, detail.c_str());
  std::abort();
}

uint16_t PeerPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

CutEvent Copied(const TrackerEvent& record) {
  if (record.CMD != kCmdFrame) return {record.CMD, 0, {}};
  return {record.CMD, record.count,
          std::string(reinterpret_cast<const char*>(record.samples),
                      sizeof(BlobSample) * static_cast<size_t>(record.count))};
}

// One connector with its network thread and one listener, shared by every input.
class Rig {
 public:
  friend Rig& LongLivedRig<Rig>();  // the only one to make and delete it

  void Check(const uint8_t* data, size_t size) {
    const int peer = Connect();
    const std::vector<CutEvent> expected = ConnectionEvents(data, size);
    // Pieces of up to 64 bytes exercise cuts inside markers and headers; the seed varies them.
    WriteInPieces(peer, data, size, static_cast<uint32_t>(size) ^ (size ? data[0] : 0), 64);
    ::close(peer);

    std::vector<CutEvent> got;
    int32_t cid = 0;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (got.empty() || got.back().cmd != kCmdClosed) {
      if (std::chrono::steady_clock::now() > end) Fail("no close; got", Describe(got));
      TrackerEvent* record = connector_.PopEvent();
      if (record == nullptr) {
        std::this_thread::yield();
        continue;
      }
      if (got.empty()) cid = record->CID;
      if (record->CID != cid) Fail("event of another connection");
      got.push_back(Copied(*record));
      FreeEvent(record);
    }
    if (cid != ++lastCid_) Fail("unexpected connection id", std::to_string(cid));
    if (got != expected)
      Fail("events differ", "got " + Describe(got) + " want " + Describe(expected));

    // The handler leaves the registry right after its close event.
    while (connector_.ConnectionCount() != 0) {
      if (std::chrono::steady_clock::now() > end) Fail("closed connection still registered");
      std::this_thread::yield();
    }
    if (connector_.PopEvent() != nullptr) Fail("event after the close");
    if (LiveEventRecords() != 0) Fail("event records not freed");
  }

 private:
  Rig() {
    if (!listener_.ok()) Fail("no loopback listener");
    if (connector_.StartNetworkThread() == -1) Fail("no network thread");
  }

  // Opens the connection and accepts its server side. A timed-out attempt must have queued
  // exactly one CMD 1 and taken no connection id; then it is tried again.
  int Connect() {
    const ACE_INET_Addr remote(listener_.port(), "127.0.0.1");
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
      if (connector_.OpenConnection(remote) == 0) return AcceptOwnConnection();
      TrackerEvent* failed = connector_.PopEvent();
      if (failed == nullptr || failed->CMD != kCmdConnectFailed || failed->CID != 0) {
        Fail("failed attempt without exactly one CMD 1");
      }
      FreeEvent(failed);
      if (connector_.PopEvent() != nullptr) Fail("more than one event for a failed attempt");
    }
    Fail("loopback connect keeps failing");
  }

  // The server side of the one open connection. A connection left over from a timed-out
  // attempt may be waiting first: it is told apart by its port and dropped.
  int AcceptOwnConnection() {
    uint16_t clientPort = 0;
    connector_.ForEachConnection([&](int, CCRClientHandler* handler) {
      ACE_INET_Addr local;
      if (handler->peer().get_local_addr(local) == 0) clientPort = local.get_port_number();
    });
    for (;;) {
      const int peer = listener_.Accept(kDeadline);
      if (peer < 0) Fail("connection made but never accepted");
      if (PeerPort(peer) == clientPort) return peer;
      ::close(peer);
    }
  }

  LoopbackListener listener_;
  CCRConnector connector_;
  int32_t lastCid_ = 0;
};

}  // namespace

void CheckInput(const uint8_t* data, size_t size) { LongLivedRig<Rig>().Check(data, size); }

}  // namespace fuzz
}  // namespace zamu
