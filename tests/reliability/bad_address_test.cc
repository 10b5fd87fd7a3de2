// Open with addresses that can't be parsed or resolved: each answers 0 with the integer -1,
// queues one CMD 1, takes no connection id and never reaches past loopback (every name here
// fails inside the resolver, without a query). A good address after them still gets CID 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/bad_input_session.h"
#include "tests/reliability/event_recorder.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace reliability {
namespace {

using BadAddress = BadInputSession;

TEST_F(BadAddress, UnusableAddressesLeaveMinusOne) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  RefusingLoopbackPort refusing;  // held: no other program can take the port and answer
  const std::string nobody = std::to_string(refusing.port());
  const std::string overlongLabel(64, 'a');  // DNS labels hold at most 63 bytes
  const std::vector<std::string> unusable = {
      "",
      ":",
      "127.0.0.1",
      "127.0.0.1:",
      ":" + port,
      "127.0.0.1:" + port + "x",
      "127.0.0.1:" + port + ":" + port,
      "127.0.0.1:http-not-a-service",
      "127.0.0.1:65536",
      "127.0.0.1:99999999999999999999",
      "127.0.0.1:-1",
      "0.0.0.0:0",
      "localhost:" + nobody,
      overlongLabel + ".invalid:" + nobody,
      std::string(300, 'h') + ":" + nobody,
      std::string(kMegabyte, '1') + ":" + port,
      std::string(kMegabyte, '9'),
      std::string(kMegabyte, ':'),
  };

  EventRecorder recorder(host_);
  HostValue object = NewObject();
  recorder.Attach(object);
  for (const std::string& address : unusable) {
    MoaError answer = -1;
    EXPECT_EQ(CallPrinted(object, "Open", {host_.String(address)}, &answer), "-1")
        << address.substr(0, 40);
    EXPECT_EQ(answer, 0);
  }
  EXPECT_EQ(ReadInteger(object, "CIDcount"), 0);
  ASSERT_TRUE(PumpUntil([&] { return recorder.events().size() == unusable.size(); }));
  EXPECT_EQ(recorder.CountOf(kCmdConnectFailed), unusable.size());

  // The text ends at its first zero byte; a name the hosts file knows resolves.
  EXPECT_EQ(
      CallPrinted(object, "Open", {host_.String(server.address() + std::string(1, '\0') + "x")}),
      "0");
  EXPECT_EQ(CallPrinted(object, "Open", {host_.String("localhost:" + port)}), "0");
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kCmdOpened) == 2; }));
  EXPECT_EQ(Kinds(recorder.EventsOf(1)), "0");
  EXPECT_EQ(Kinds(recorder.EventsOf(2)), "0");
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
