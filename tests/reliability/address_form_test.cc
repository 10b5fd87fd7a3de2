// The connection list shows a.b.c.d:port for every address with an IPv4 form, however the
// script wrote it; an IPv6 literal still connects and is listed in brackets.
#include <ace/OS_NS_sys_socket.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/xtra_session.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace reliability {
namespace {

using AddressForm = XtraSession;

// Opens connections through a script object and compares the ip text that ConnectionList reports
// with the address asked for. The first test points several spellings of one loopback endpoint at
// a single scripted server. The second needs an IPv6 peer, so it brings its own listening socket
// and skips when that can't be set up. In both tests the peer is declared before the object and is
// still listening when the object is released.
TEST_F(AddressForm, EveryIpv4FormIsListedDotted) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  // 127 * 2^24 + 1 is 2130706433, or 0x7f000001, and in 127.1 the last part fills the remaining
  // three bytes, so all of these numeric forms mean 127.0.0.1.
  const std::vector<std::string> written = {"127.0.0.1:" + port, "localhost:" + port,
                                            "127.1:" + port, "2130706433:" + port,
                                            "0x7f000001:" + port};
  HostValue object = NewObject();
  for (const std::string& address : written) {
    ASSERT_EQ(CallPrinted(object, "Open", {host_.String(address)}), "0") << address;
  }
  const std::vector<ListedConnection> listed = ConnectionList(object);
  ASSERT_EQ(listed.size(), written.size());
  for (const ListedConnection& connection : listed) {
    EXPECT_EQ(connection.ip, "127.0.0.1:" + port) << "CID " << connection.cid;
  }
  host_.Release(object);
}

// A listener on [::1] that never accepts: the kernel completes connections into its backlog.
class Ipv6LoopbackListener {
 public:
  Ipv6LoopbackListener() {
    fd_ = ACE_OS::socket(AF_INET6, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one; getsockname below writes it back into this
    // same structure.
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    int size = sizeof address;
    if (fd_ == ACE_INVALID_HANDLE ||
        ACE_OS::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ACE_OS::listen(fd_, 16) != 0 ||
        ACE_OS::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      Close();
      return;
    }
    port_ = ntohs(address.sin6_port);
  }
  ~Ipv6LoopbackListener() { Close(); }
  bool ok() const { return fd_ != ACE_INVALID_HANDLE; }
  uint16_t port() const { return port_; }

 private:
  void Close() {
    if (fd_ != ACE_INVALID_HANDLE) ACE_OS::closesocket(fd_);
    // Clearing the handle makes ok() false after a failed setup and keeps the destructor from
    // closing the socket twice.
    fd_ = ACE_INVALID_HANDLE;
  }
  ACE_HANDLE fd_ = ACE_INVALID_HANDLE;
  uint16_t port_ = 0;
};

TEST_F(AddressForm, Ipv6LiteralIsListedInBrackets) {
  Ipv6LoopbackListener listener;
  if (!listener.ok()) GTEST_SKIP() << "this machine has no IPv6 loopback";
  const std::string address = "[::1]:" + std::to_string(listener.port());
  HostValue object = NewObject();
  ASSERT_EQ(CallPrinted(object, "Open", {host_.String(address)}), "0");
  const std::vector<ListedConnection> listed = ConnectionList(object);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].ip, address);
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
