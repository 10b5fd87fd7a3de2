// Connecting, connection ids, the registry and the network thread, against a loopback server.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/tracker/tracker_test_util.h"
#include "tools/tracker_server/frame_builder.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"

namespace zamu {
namespace {

using testing_util::Closed;
using testing_util::ConnectFailed;
using testing_util::Event;
using testing_util::FrameOf;
using testing_util::kDeadline;
using testing_util::Loopback;
using testing_util::Opened;
using testing_util::PopAll;
using testing_util::Samples;
using testing_util::WaitForEvent;
using testing_util::WalkCids;

class ConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  // Opens one more connection and checks that its CMD 0 carries `cid`.
  void OpenExpecting(int cid) {
    ASSERT_EQ(0, connector_.OpenConnection(Loopback(server_.port())));
    ASSERT_EQ(std::vector<Event>{Opened(cid)}, PopAll(connector_));
    ASSERT_TRUE(server_.WaitForConnections(static_cast<size_t>(cid), kDeadline));
  }

  ScriptedTrackerServer server_;
  CCRConnector connector_;
};

TEST(ConnectorLifecycle, NewConnectorIsEmptyAndDestroysAtOnce) {
  const long live = LiveEventRecords();
  {
    CCRConnector connector;
    EXPECT_EQ(0, connector.ConnectionCount());
    EXPECT_EQ(std::vector<int>{}, WalkCids(connector));
    EXPECT_EQ(nullptr, connector.PopEvent());
  }
  EXPECT_EQ(live, LiveEventRecords());
}

TEST_F(ConnectorTest, RefusedAttemptQueuesOneCmd1AndTakesNoId) {
  RefusingLoopbackPort refusing;
  EXPECT_EQ(-1, connector_.OpenConnection(Loopback(refusing.port())));
  EXPECT_EQ(std::vector<Event>{ConnectFailed()}, PopAll(connector_));
  EXPECT_EQ(0, connector_.ConnectionCount());
  OpenExpecting(1);
}

TEST_F(ConnectorTest, IdsGrowAndTheRegistryFollowsCloses) {
  OpenExpecting(1);
  OpenExpecting(2);
  OpenExpecting(3);
  EXPECT_EQ(3, connector_.ConnectionCount());
  EXPECT_EQ((std::vector<int>{3, 2, 1}), WalkCids(connector_));

  ASSERT_NE(-1, connector_.StartNetworkThread());
  ASSERT_TRUE(server_.Close(1));  // the connection with CID 2
  EXPECT_EQ(Closed(2), WaitForEvent(connector_));
  EXPECT_TRUE(WaitUntil([&] { return connector_.ConnectionCount() == 2; }));
  EXPECT_EQ((std::vector<int>{3, 1}), WalkCids(connector_));
  OpenExpecting(4);
  EXPECT_EQ((std::vector<int>{4, 3, 1}), WalkCids(connector_));
}

// Linux only: there a descriptor's number bounds the select reactor. Windows' select has no
// such bound, only a count, which the connection capacity test reaches.
#if !defined(_WIN32)
// Occupies every free descriptor below `limit`, so the next one opened is at least `limit`.
class DescriptorFiller {
 public:
  explicit DescriptorFiller(int limit) {
    rlimit open{};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_max < rlim_t(limit) + 64) return;
    if (open.rlim_cur < rlim_t(limit) + 64) {
      open.rlim_cur = rlim_t(limit) + 64;
      if (::setrlimit(RLIMIT_NOFILE, &open) != 0) return;
    }
    for (;;) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      if (fd >= limit) {
        ::close(fd);
        ok_ = true;
        return;
      }
      fds_.push_back(fd);
    }
  }
  ~DescriptorFiller() {
    for (int fd : fds_) ::close(fd);
  }
  bool ok() const { return ok_; }

 private:
  std::vector<int> fds_;
  bool ok_ = false;
};

// Sets the soft descriptor limit for its lifetime; ok() when the hard limit leaves room.
class SoftDescriptorLimit {
 public:
  explicit SoftDescriptorLimit(rlim_t soft) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0 || saved_.rlim_max < soft) return;
    rlimit changed = saved_;
    changed.rlim_cur = soft;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
  }
  ~SoftDescriptorLimit() {
    if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// The lowest descriptor number not in use.
int LowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd;
}

TEST_F(ConnectorTest, FailedReactorRegistrationQueuesCmd0ThenCmd2AndUsesTheId) {
  // A reactor has room for the descriptors the process could open when it was made; the host
  // may raise its limit later, and a connection past that room cannot be registered.
  const int room = LowestFreeDescriptor() + 32;
  std::unique_ptr<CCRConnector> connector;
  {
    SoftDescriptorLimit low(static_cast<rlim_t>(room));
    ASSERT_TRUE(low.ok());
    connector = std::make_unique<CCRConnector>();
  }
  {
    DescriptorFiller filler(room);
    if (!filler.ok()) GTEST_SKIP() << "the hard descriptor limit leaves no room past " << room;
    EXPECT_EQ(-1, connector->OpenConnection(Loopback(server_.port())));
  }
  EXPECT_EQ((std::vector<Event>{Opened(1), Closed(1)}), PopAll(*connector));
  EXPECT_EQ(0, connector->ConnectionCount());
  ASSERT_TRUE(server_.WaitForConnections(1, kDeadline));
  EXPECT_TRUE(server_.WaitForPeerClose(0, kDeadline));
  ASSERT_EQ(0, connector->OpenConnection(Loopback(server_.port())));
  EXPECT_EQ(std::vector<Event>{Opened(2)}, PopAll(*connector));
}
#endif

// A handler that closes on the network thread waits in its unbind while a walk holds it.
TEST_F(ConnectorTest, WalkingWhileConnectionsCloseSeesOnlyLiveHandlers) {
  constexpr int kConnections = 20;
  for (int cid = 1; cid <= kConnections; ++cid) OpenExpecting(cid);
  ASSERT_NE(-1, connector_.StartNetworkThread());
  std::thread closer([&] {
    for (int i = 0; i < kConnections; ++i) server_.Close(i);
  });
  const bool allGone = WaitUntil([&] {
    int seen = 0;
    connector_.ForEachConnection([&](int cid, CCRClientHandler* handler) {
      ACE_INET_Addr remote;
      EXPECT_EQ(cid, handler->cid());
      handler->peer().get_remote_addr(remote);
      ++seen;
    });
    return seen == 0;
  });
  closer.join();
  EXPECT_TRUE(allGone);
  EXPECT_EQ(0, connector_.ConnectionCount());
}

TEST_F(ConnectorTest, WalkGivesTheHandlersWithTheirPeers) {
  OpenExpecting(1);
  connector_.ForEachConnection([&](int cid, CCRClientHandler* handler) {
    EXPECT_EQ(1, cid);
    EXPECT_EQ(1, handler->cid());
    ACE_INET_Addr remote;
    ASSERT_EQ(0, handler->peer().get_remote_addr(remote));
    EXPECT_EQ(server_.port(), remote.get_port_number());
  });
}

TEST_F(ConnectorTest, FramesWaitInTheSocketUntilTheNetworkThreadStarts) {
  OpenExpecting(1);
  const auto one = Samples(1, 1);
  const auto two = Samples(2, 2);
  const std::string frames = EncodeFrame(one) + EncodeFrame(two);
  ASSERT_TRUE(server_.Send(0, frames));
  ACE_HANDLE handle = ACE_INVALID_HANDLE;
  connector_.ForEachConnection([&](int, CCRClientHandler* h) { handle = h->get_handle(); });
  ASSERT_TRUE(testing_util::WaitForSocketInput(handle, frames.size(), false));
  EXPECT_EQ(nullptr, connector_.PopEvent());

  ASSERT_NE(-1, connector_.StartNetworkThread());
  EXPECT_EQ(FrameOf(1, one), WaitForEvent(connector_));
  EXPECT_EQ(FrameOf(1, two), WaitForEvent(connector_));
}

TEST_F(ConnectorTest, PeerCloseFollowsTheEventsOfCompletedFrames) {
  ASSERT_NE(-1, connector_.StartNetworkThread());
  OpenExpecting(1);
  const auto one = Samples(3, 3);
  ASSERT_TRUE(server_.Send(0, EncodeFrame(one) + EncodeFrame(Samples(2, 4)).substr(0, 20)));
  ASSERT_TRUE(server_.Close(0));
  EXPECT_EQ(FrameOf(1, one), WaitForEvent(connector_));
  EXPECT_EQ(Closed(1), WaitForEvent(connector_));
  EXPECT_TRUE(WaitUntil([&] { return connector_.ConnectionCount() == 0; }));
}

TEST_F(ConnectorTest, SecondNetworkThreadKeepsEventsFlowing) {
  const int threadsBefore = testing_util::ThreadCount();
  ASSERT_NE(-1, connector_.StartNetworkThread());
  ASSERT_NE(-1, connector_.StartNetworkThread());
  OpenExpecting(1);
  const auto samples = Samples(4, 5);
  ASSERT_TRUE(server_.Send(0, EncodeFrame(samples)));
  EXPECT_EQ(FrameOf(1, samples), WaitForEvent(connector_));
  ASSERT_TRUE(server_.Close(0));
  EXPECT_EQ(Closed(1), WaitForEvent(connector_));
  EXPECT_GT(testing_util::ThreadCount(), threadsBefore);
}

#if !defined(_WIN32)
// A signal that interrupts the network thread's wait (a host's timer, a profiler, a debugger)
// must not end its loop: every frame after it still arrives.
TEST(ConnectorSignals, ASignalToTheNetworkThreadLeavesItsLoopRunning) {
  struct sigaction quiet = {}, oldAction = {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);  // no SA_RESTART: the wait is interrupted
  ASSERT_EQ(0, sigaction(SIGUSR1, &quiet, &oldAction));
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // Threads inherit the mask: only the network thread is made with SIGUSR1 open, so the
  // process-wide signals below can only go to it.
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &usr1, &oldMask));
  {
    ScriptedTrackerServer server;
    ASSERT_TRUE(server.ok());
    CCRConnector connector;
    ASSERT_EQ(0, pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr));
    ASSERT_NE(-1, connector.StartNetworkThread());
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &usr1, nullptr));
    ASSERT_EQ(0, connector.OpenConnection(Loopback(server.port())));
    ASSERT_EQ(Opened(1), WaitForEvent(connector));
    ASSERT_TRUE(server.WaitForConnections(1, kDeadline));
    // The thread waits for input nearly all the time, so most signals meet it waiting.
    for (int round = 0; round < 50; ++round) {
      ASSERT_EQ(0, ::kill(::getpid(), SIGUSR1));
      const auto samples = Samples(1, round);
      ASSERT_TRUE(server.Send(0, EncodeFrame(samples)));
      ASSERT_EQ(FrameOf(1, samples), WaitForEvent(connector)) << "after signal " << round;
    }
  }
  ASSERT_EQ(0, pthread_sigmask(SIG_SETMASK, &oldMask, nullptr));
  ASSERT_EQ(0, sigaction(SIGUSR1, &oldAction, nullptr));
}
#endif

// Teardown: every socket closed, no CMD 2, every thread ended and every queued record freed.
struct TeardownCase {
  const char* name;
  int connections;
  int framesEach;
  int networkThreads;
};

void PrintTo(const TeardownCase& c, std::ostream* out) { *out << c.name; }

class Teardown : public ::testing::TestWithParam<TeardownCase> {};

TEST_P(Teardown, ClosesEverythingWithoutCmd2AndFreesEveryRecord) {
  const TeardownCase& c = GetParam();
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  const long liveBefore = LiveEventRecords();
  const long closedBefore = EventRecordsMade(kCmdClosed);
  const int threadsBefore = testing_util::ThreadCount();

  auto connector = std::make_unique<CCRConnector>();
  for (int i = 0; i < c.networkThreads; ++i) ASSERT_NE(-1, connector->StartNetworkThread());
  for (int i = 0; i < c.connections; ++i) {
    ASSERT_EQ(0, connector->OpenConnection(Loopback(server.port())));
  }
  ASSERT_TRUE(server.WaitForConnections(c.connections, kDeadline));
  for (int i = 0; i < c.connections; ++i) {
    for (int f = 0; f < c.framesEach; ++f) ASSERT_TRUE(server.Send(i, EncodeFrame(Samples(2, f))));
  }
  // Everything stays queued: CMD 0 per connection, and the frames once a thread has read them;
  // each connection also holds the record of its close, which teardown frees unqueued.
  const long queued = c.connections * (1 + (c.networkThreads > 0 ? c.framesEach : 0));
  const long held = c.connections;
  ASSERT_TRUE(WaitUntil([&] { return LiveEventRecords() == liveBefore + queued + held; }));

  connector.reset();

  EXPECT_EQ(liveBefore, LiveEventRecords());
  EXPECT_EQ(closedBefore, EventRecordsMade(kCmdClosed));
  for (int i = 0; i < c.connections; ++i) EXPECT_TRUE(server.WaitForPeerClose(i, kDeadline));
  EXPECT_TRUE(WaitUntil([&] { return testing_util::ThreadCount() == threadsBefore; }));
}

INSTANTIATE_TEST_SUITE_P(Connector, Teardown,
                         ::testing::Values(TeardownCase{"NoThreadNoConnection", 0, 0, 0},
                                           TeardownCase{"ThreadWaitingWithoutConnections", 0, 0, 1},
                                           TeardownCase{"ThreadWaitingForInput", 3, 0, 1},
                                           TeardownCase{"ThreadWithQueuedFrames", 3, 5, 1},
                                           TeardownCase{"UnreadFramesWithoutThread", 2, 5, 0},
                                           TeardownCase{"TwoThreads", 2, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that sends without pause must neither starve the other connections nor keep the
// teardown's quit notification from being dispatched. Empty frames are the slowest to cut.
TEST(ConnectorFlood, FloodingPeerLeavesRoomForOthersAndForTeardown) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  auto connector = std::make_unique<CCRConnector>();
  ASSERT_EQ(0, connector->OpenConnection(Loopback(server.port())));
  ASSERT_EQ(0, connector->OpenConnection(Loopback(server.port())));
  ASSERT_TRUE(server.WaitForConnections(2, kDeadline));
  ASSERT_NE(-1, connector->StartNetworkThread());

  std::string burst;
  while (burst.size() < 256 * 1024) burst += EncodeFrame({});
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    while (!stop.load() && server.Send(0, burst)) {
    }
  });
  struct StopFlood {  // on every way out, before the connector goes
    std::atomic<bool>& stop;
    std::thread& flood;
    ~StopFlood() {
      stop = true;
      if (flood.joinable()) flood.join();
    }
  } stopFlood{stop, flood};

  long floodFrames = 0;
  bool secondSeen = false;
  auto drain = [&] {
    while (TrackerEvent* e = connector->PopEvent()) {
      if (e->CMD == kCmdFrame && e->CID == 1) ++floodFrames;
      if (e->CMD == kCmdFrame && e->CID == 2) secondSeen = true;
      FreeEvent(e);
    }
  };
  // Once the flood is under way, connection 2 still gets its frame through.
  ASSERT_TRUE(WaitUntil([&] {
    drain();
    return floodFrames > 100000;
  }));
  ASSERT_TRUE(server.Send(1, EncodeFrame(Samples(1, 2))));
  ASSERT_TRUE(WaitUntil([&] {
    drain();
    return secondSeen;
  }));

  connector.reset();  // returns while the flood goes on
  EXPECT_FALSE(stop.load());
}

}  // namespace
}  // namespace zamu
