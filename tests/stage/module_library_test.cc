// Loading a module through its five exports, registration, `new` and unloading, with a small
// module built for these tests.
#include <string>

#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "stage/module_library.h"

namespace zamu {
namespace stage {
namespace {

// Loads a small module into a Host and works it through ModuleLibrary: reading its class table,
// registering it, making objects with New and unloading it. SetUp does the load for each fixture
// test, and TearDown unloads and then demands that the host has no values, objects, blocks, string
// borrows or faults left. A fixture test must therefore release the values it keeps and clear the
// faults it provokes. The last test stands apart with its own Host, because there the loading
// itself has to fail.
class ModuleLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ModuleLibrary::Load(ZAMU_FAKE_MODULE_PATH, host_, &error_);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use module_
    // without checking it for null.
    ASSERT_NE(module_, nullptr) << error_;
  }
  void TearDown() override {
    // Unloading comes before the counts, so that whatever the module holds until then has been
    // given back when they are read.
    module_.reset();
    EXPECT_EQ(host_.LiveValues(), 0u);
    EXPECT_EQ(host_.LiveObjects(), 0u);
    EXPECT_EQ(host_.LiveBlocks(), 0u);
    EXPECT_EQ(host_.OpenStringBorrows(), 0u);
    // Reports each fault by its own text, which tells more than a count would.
    for (const std::string& fault : host_.Faults()) ADD_FAILURE() << fault;
  }

  Host host_;
  std::string error_;
  // Declared after host_ so that it is destroyed first; the library was loaded with a reference to
  // that host.
  std::unique_ptr<ModuleLibrary> module_;
};

TEST_F(ModuleLibraryTest, ReadsTheClassTableAndFreesItsArray) {
  const std::vector<ClassInfoRecord>& records = module_->class_info();
  ASSERT_EQ(records.size(), 6u);
  // Row 0 stands for the class itself, marked by kIID_ClassRecord, and row 1 names the interface
  // that this class offers.
  EXPECT_TRUE(SameId(records[0].classId, kClassIdCRegister));
  EXPECT_TRUE(SameId(records[0].interfaceId, kIID_ClassRecord));
  EXPECT_EQ(records[0].interfaceVersionOrOne, 1u);
  EXPECT_TRUE(SameId(records[1].interfaceId, kIID_IMoaRegister));
  EXPECT_EQ(records[1].interfaceVersionOrOne, kMoaVersion);
  ASSERT_EQ(module_->Classes().size(), 2u);
  EXPECT_TRUE(SameId(module_->Classes()[1], kClassIdCScript));
  std::vector<MoaID> interfaces = module_->InterfacesOf(kClassIdCScript);
  // Three interfaces, with the script interface first: the class's own kIID_ClassRecord row is not
  // given as an interface.
  ASSERT_EQ(interfaces.size(), 3u);
  EXPECT_TRUE(SameId(interfaces[0], kIID_IMoaMmXScript));
  EXPECT_TRUE(SameId(interfaces[2], kIID_IMoaNotificationClient));
  // The records outlive the array the module filled. With no block live, that array has already
  // gone back to the host.
  EXPECT_EQ(host_.LiveBlocks(), 0u);
}

TEST_F(ModuleLibraryTest, RegistersTheMessageTable) {
  // No test step calls Register here, so Load has already run the registration.
  EXPECT_EQ(module_->message_table(), "xtra Fake\nnew object me\n");
  EXPECT_TRUE(SameId(module_->script_class(), kClassIdCScript));
  std::vector<RegistryEntryRecord> entries = host_.RegistryEntries();
  ASSERT_EQ(entries.size(), 1u);
  // The library's own address is the context, which ties the entry to the module that made it.
  EXPECT_EQ(entries[0].context, module_.get());
  EXPECT_TRUE(SameId(entries[0].iid, kIID_IMoaMmXScript));
  // Stops the test on a missing key, since the next line dereferences the result.
  ASSERT_NE(entries[0].Find("msgTable"), nullptr);
  EXPECT_EQ(entries[0].Find("msgTable")->type, 9u);
  EXPECT_EQ(module_->LiveObjects(), 0u);  // the registering object is gone again
}

TEST_F(ModuleLibraryTest, NewMakesAnObjectThatLivesUntilItsValueIsReleased) {
  EXPECT_EQ(module_->CanUnloadNow(), 0);
  // Starts as a failure, so New has to write the 0 itself.
  MoaError code = -1;
  HostValue object = module_->New(&code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(host_.KindOf(object), ValueKind::kObject);
  EXPECT_EQ(host_.Print(object), "<Fake>");
  EXPECT_EQ(host_.LiveValues(), 1u);  // args[0] of the call was released by the module
  EXPECT_EQ(module_->LiveObjects(), 1u);
  // A live object blocks unloading. The same question is answered with 0 before New and again
  // after the release below.
  EXPECT_EQ(module_->CanUnloadNow(), kErrObjectsAlive);
  // The new object has subscribed itself to idle notifications, and disposing it must end that
  // subscription too.
  EXPECT_EQ(host_.Subscriptions(), 1u);

  // The value holds the only lasting reference to the object, so releasing it disposes the object
  // at once.
  host_.Release(object);
  EXPECT_EQ(module_->CanUnloadNow(), 0);
  EXPECT_EQ(module_->LiveObjects(), 0u);
  EXPECT_EQ(host_.Subscriptions(), 0u);
}

TEST_F(ModuleLibraryTest, PropertiesAndMethodsThroughTheHelpers) {
  HostValue object = module_->New();
  HostValue out = host_.Integer(99);  // a failing read must leave it as it is
  EXPECT_EQ(host_.ReadProperty(object, "Missing", &out), kErrNoSuchProperty);
  EXPECT_EQ(host_.IntegerOf(out), 99);
  // The old value is released before `out` is reused, because the next read overwrites the only
  // handle to it.
  host_.Release(out);

  // The string is not released here, yet TearDown finds no live value: WriteProperty takes over
  // the value it is given. CallMethod does the same with its arguments.
  EXPECT_EQ(host_.WriteProperty(object, "name", host_.String("renamed")), 0);
  // Written as "name" and read as "NAME", so property names are matched without regard to case.
  ASSERT_EQ(host_.ReadProperty(object, "NAME", &out), 0);
  EXPECT_EQ(host_.Print(out), "\"renamed\"");
  host_.Release(out);

  HostValue result = kEmptyValue;
  ASSERT_EQ(host_.CallMethod(object, "echo", {host_.List({host_.Integer(1)})}, &result), 0);
  EXPECT_EQ(host_.Print(result), "[1]");
  host_.Release(result);
  // The argument is used up even when the call is refused; otherwise this integer would still be
  // live in TearDown.
  EXPECT_EQ(host_.CallMethod(object, "Unknown", {host_.Integer(1)}), kErrNoSuchMethod);
  host_.Release(object);
}

TEST_F(ModuleLibraryTest, TheIdlePumpReachesTheObject) {
  HostValue object = module_->New();
  // The answer counts deliveries: 3 rounds to 1 subscriber give 3, and the object's own tick count
  // agrees.
  EXPECT_EQ(host_.PumpIdle(3), 3);
  HostValue ticks = kEmptyValue;
  ASSERT_EQ(host_.ReadProperty(object, "Ticks", &ticks), 0);
  EXPECT_EQ(host_.IntegerOf(ticks), 3);
  host_.Release(ticks);
  host_.Release(object);
  // The object's subscription went with it, so a round now reaches nobody.
  EXPECT_EQ(host_.PumpIdle(), 0);
}

TEST_F(ModuleLibraryTest, TheModuleCallsAScriptHandler) {
  HostValue object = module_->New();
  HostValue script = host_.Script(
      "Receiver",
      {{"onPing", [&](const std::vector<HostValue>&) { return host_.String("pong"); }}});
  host_.AddRef(script);  // the call's argument is released after the call
  HostValue result = kEmptyValue;
  ASSERT_EQ(host_.CallMethod(object, "Notify", {script, host_.Symbol("ONPING")}, &result), 0);
  EXPECT_EQ(host_.Print(result), "\"pong\"");
  ASSERT_EQ(host_.ScriptCalls().size(), 1u);
  // The call asked for "ONPING", but the log carries the name as the handler was defined.
  EXPECT_EQ(host_.ScriptCalls()[0].handlerName, "onPing");
  // The script is released here through the reference added above; the call used up the first one.
  for (HostValue v : {result, script, object}) host_.Release(v);
}

TEST_F(ModuleLibraryTest, NewFailsCleanlyWithoutMemory) {
  // Set after SetUp has loaded the module, so that it strikes an allocation made by New and not
  // one made while loading.
  host_.FailNextAllocations(1);  // the IMoaMmXScript interface object
  MoaError code = 0;
  HostValue object = module_->New(&code);
  EXPECT_EQ(code, kErrOutOfMemory);
  // A failed New answers a void value, which leaves nothing for the test to release.
  EXPECT_EQ(host_.KindOf(object), ValueKind::kVoid);
  // The half-made object must be gone too, or it would block unloading.
  EXPECT_EQ(module_->CanUnloadNow(), 0);
}

TEST_F(ModuleLibraryTest, AnUnknownClassIsRefused) {
  const MoaID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Starts as success, so the refusal has to be reported through the pointer.
  MoaError code = 0;
  EXPECT_FALSE(module_->CreateObject(unknown, &code));
  EXPECT_EQ(code, kErrNoSuchClass);
}

TEST_F(ModuleLibraryTest, ARegistryFailureEndsRegister) {
  // A made-up code that no other path would produce. It must come back from Register unchanged and
  // not as some general failure.
  const MoaError failure = static_cast<MoaError>(0x80049999u);
  // Set after Load, whose own registration has already succeeded; only the explicit Register below
  // meets it.
  host_.FailNextRegistryAdd(failure);
  std::string error;
  EXPECT_EQ(module_->Register(&error), failure);
  EXPECT_FALSE(error.empty());
}

TEST_F(ModuleLibraryTest, UnloadingWithALiveObjectIsAFaultAndKeepsTheCode) {
  HostValue object = module_->New();
  // The object is still held, so this unload is the one fault expected. The reset in TearDown then
  // finds an empty pointer and does nothing.
  module_.reset();
  ASSERT_EQ(host_.FaultCount(), 1u);
  // TearDown turns any fault still listed into a failure, so the expected one is removed here.
  host_.ClearFaults();
  host_.Release(object);  // the module's code is still there to run
}

TEST(ModuleLibraryOpenTest, RefusesWhatIsNotAModule) {
  Host host;
  std::string error;
  EXPECT_EQ(ModuleLibrary::Load("/nonexistent/libnothing.so", host, &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/libnothing.so"), std::string::npos);
  // A system library: it opens, but has none of the exports.
#if defined(_WIN32)
  EXPECT_EQ(ModuleLibrary::Open("kernel32.dll", host, &error), nullptr);
#else
  EXPECT_EQ(ModuleLibrary::Open("libm.so.6", host, &error), nullptr);
#endif
  // The same string held the first failure's text, so finding the export's name shows that the
  // second failure wrote its own message.
  EXPECT_NE(error.find("DllGetClassInfo"), std::string::npos);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
