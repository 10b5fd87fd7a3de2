// The network library outlives every object: after all objects were disposed, a new object's
// errors still go to a live log. Nothing else in this process may hold the library meanwhile, so
// the peer is a bare listening socket rather than the test server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/descriptors.h"
#include "tests/reliability/event_recorder.h"
#include "tests/reliability/xtra_session.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace reliability {
namespace {

// A socket listening on 127.0.0.1 at a free port; connections complete in its backlog.
class BareListener {
 public:
  BareListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~BareListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  BareListener(const BareListener&) = delete;
  BareListener& operator=(const BareListener&) = delete;

  bool ok() const { return port_ != 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The soft descriptor limit set for a scope, and restored after it.
class SoftLimit {
 public:
  SoftLimit() { ::getrlimit(RLIMIT_NOFILE, &saved_); }
  ~SoftLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  SoftLimit(const SoftLimit&) = delete;
  SoftLimit& operator=(const SoftLimit&) = delete;

  bool Set(rlim_t soft) {
    rlimit changed = saved_;
    changed.rlim_cur = soft;
    return ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
  }
  rlim_t saved() const { return saved_.rlim_cur; }

 private:
  rlimit saved_{};
};

class LibraryLifetime : public XtraSession {
 protected:
  // A new object whose reactor is sized to a low descriptor limit. Raised again, the limit lets
  // the process open a descriptor that reactor cannot take; a connection on it fails to
  // register, and the library logs that. Answers the object, its events recorded by `recorder`.
  HostValue ObjectThatLogsARefusedRegistration(EventRecorder& recorder) {
    SoftLimit limit;
    const int reactorSize = OpenDescriptorCount() + 64;
    EXPECT_LT(static_cast<rlim_t>(reactorSize), limit.saved());
    EXPECT_TRUE(limit.Set(reactorSize));
    HostValue object = NewObject();
    recorder.Attach(object);
    EXPECT_TRUE(limit.Set(limit.saved()));

    HeldDescriptors held;
    EXPECT_TRUE(held.FillBelow(reactorSize));
    EXPECT_EQ(CallPrinted(object, "Open", {host_.String(listener_.address())}), "-1");
    held.Release();
    EXPECT_TRUE(PumpUntil([&] { return recorder.events().size() == 2; }));
    EXPECT_EQ(recorder.CountOf(kCmdOpened), 1u);
    EXPECT_EQ(recorder.CountOf(kCmdClosed), 1u);
    return object;
  }

  BareListener listener_;
};

TEST_F(LibraryLifetime, AnObjectMadeAfterEveryOtherWasDisposedLogsIntoALiveLog) {
  ASSERT_TRUE(listener_.ok());
  // The library's log is in use, then its last user goes away.
  {
    EventRecorder recorder(host_);
    host_.Release(ObjectThatLogsARefusedRegistration(recorder));
  }
  host_.Release(NewObject());

  EventRecorder recorder(host_);
  HostValue object = ObjectThatLogsARefusedRegistration(recorder);
  // And the object goes on: a connection its reactor can take opens.
  EXPECT_EQ(CallPrinted(object, "Open", {host_.String(listener_.address())}), "0");
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
