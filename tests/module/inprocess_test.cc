// The module's code linked into the test itself, on a host object of the stand-in, so a test
// can reach the object's connector: records are pushed straight onto its queue, and addresses
// are compared with what the properties report.
#include <gtest/gtest.h>

#include <ace/OS_NS_sys_socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/module/inprocess_fixture.h"
#include "tests/module/test_support.h"
#include "tools/tracker_server/scripted_tracker_server.h"
#include "tracker/ccr_connector.h"

namespace zamu {
namespace {

// Runs the module's code inside the test process, so that records go onto the connector's queue by
// hand and reported addresses can be compared with real ones. A pushed record waits until the test
// calls PumpIdle; the fixture's handler then adds the printed list to delivered_. Values read back
// from the host belong to the test, which releases them before TearDown compares the live count
// with the first one. Low32 gives the form in which the address properties report a pointer: its
// low 32 bits as a signed number, so large addresses may come out negative.
int32_t Low32(const void* address) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

TEST_F(InProcessTest, EachRecordKindBecomesItsEventList) {
  PushShort(1, kCmdOpened);
  PushShort(0, kCmdConnectFailed);
  PushShort(3, kCmdClosed);
  // A frame without samples still carries #VEV, as an empty list.
  PushFrame(5, {});
  PushFrame(2, {{4, 0.5f, -1.25f, 2.0f, 0.0f, 8.0f}});
  // One idle pump handles one record, so the five pushes take five pumps and arrive in the order
  // pushed.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(host_.PumpIdle(), 1);
  EXPECT_EQ(delivered_, (std::vector<std::string>{
                            "[#CMD: 0, #CID: 1]",
                            "[#CMD: 1, #CID: 0]",
                            "[#CMD: 2, #CID: 3]",
                            "[#CMD: 3, #CID: 5, #VEV: []]",
                            "[#CMD: 3, #CID: 2, #VEV: [[#id: 4, #x: 0.5000, #y: -1.2500, "
                            "#dx: 2.0000, #dy: 0.0000, #accel: 8.0000]]]",
                        }));
}

TEST_F(InProcessTest, RecordsOfUnknownKindsAreDroppedWithoutAHandlerCall) {
  PushShort(1, 7);
  PushShort(1, -1);
  PushShort(3, kCmdClosed);
  host_.PumpIdle();
  host_.PumpIdle();
  // This has to stand before the third pump: the two unknown records use up a pump apiece, and the
  // closed record behind them does call the handler.
  EXPECT_TRUE(host_.ScriptCalls().empty());
  host_.PumpIdle();
  EXPECT_EQ(delivered_, std::vector<std::string>{"[#CMD: 2, #CID: 3]"});
  EXPECT_EQ(host_.LiveValues(), baselineValues_ + 2);  // the object and the script only
}

TEST_F(InProcessTest, AFrameOfTheMostSamplesIsDeliveredWhole) {
  std::vector<BlobSample> samples(255);
  for (int i = 0; i < 255; ++i) samples[i] = {i, float(i), 0, 0, 0, 0};
  PushFrame(1, samples);
  host_.PumpIdle();
  ASSERT_EQ(delivered_.size(), 1u);
  // The ids run from 0 to 254, so finding the last sample shows that the tail of the list was not
  // cut off.
  EXPECT_NE(delivered_[0].find("[#id: 254, #x: 254.0000,"), std::string::npos);
  EXPECT_EQ(host_.LiveValues(), baselineValues_ + 2);
}

TEST_F(InProcessTest, AddressPropertiesCarryTheLow32BitsOfTheAddresses) {
  struct Case {
    const char* name;
    int32_t expected;
  };
  const Case cases[] = {
      {"Pointer", Low32(connector())},
      {"Ppointer", Low32(&value_->instance()->connector)},
      {"IID_ptr", Low32(&kClassIdCScript)},
  };
  for (const Case& c : cases) {
    HostValue out = kEmptyValue;
    ASSERT_EQ(host_.ReadProperty(object_, c.name, &out), 0);
    EXPECT_EQ(host_.IntegerOf(out), c.expected) << c.name;
    host_.Release(out);
  }
}

TEST_F(InProcessTest, AConnectionWhoseRemoteAddressCannotBeReadShowsAnEmptyAddress) {
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  // Two connections, so that the one left alone shows its address beside the broken one.
  for (int i = 0; i < 2; ++i) {
    HostValue result = kEmptyValue;
    ASSERT_EQ(host_.CallMethod(object_, "Open", {host_.String(server.address())}, &result), 0);
    ASSERT_EQ(host_.IntegerOf(result), 0);
    host_.Release(result);
  }
  ASSERT_TRUE(server.WaitForConnections(2, kWaitDeadline));

  // Take connection 1 down to a closed socket; no network thread runs, so it stays listed.
  ACE_HANDLE first = ACE_INVALID_HANDLE;
  connector()->ForEachConnection([&](int cid, CCRClientHandler* handler) {
    if (cid == 1) first = handler->get_handle();
  });
  ASSERT_NE(first, ACE_INVALID_HANDLE);
  // shutdown ends the traffic but keeps the descriptor open, so the handler's handle stays valid
  // while the connection under it goes down.
  ASSERT_EQ(ACE_OS::shutdown(first, ACE_SHUTDOWN_BOTH), 0);
  ASSERT_TRUE(server.WaitForPeerClose(0, kWaitDeadline));
  ASSERT_TRUE(server.Close(0));
  // The system finishes closing in its own time. Until getpeername fails, the list could still
  // show an address for connection 1.
  ASSERT_TRUE(WaitUntil([&] {
    sockaddr_storage peer{};
    int length = sizeof peer;
    return ACE_OS::getpeername(first, reinterpret_cast<sockaddr*>(&peer), &length) != 0;
  }));

  HostValue list = kEmptyValue;
  ASSERT_EQ(host_.CallMethod(object_, "GetConnectionList", {}, &list), 0);
  EXPECT_EQ(host_.Print(list),
            "[[#CID: 2, #IP: \"" + server.address() + "\"], [#CID: 1, #IP: \"\"]]");
  host_.Release(list);
}

}  // namespace
}  // namespace zamu
