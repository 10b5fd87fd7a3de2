// The module's face towards the host: its exports, class table, registration, the interface
// objects' reference counting and the module object count.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "host/moa_ids.h"
#include "stage/ref.h"
#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"

namespace zamu {
namespace {

using ExportsTest = XtraTest;

// The version is the same in each record. The last field differs by kind: the expected table gives
// 1 for a class's own record and kMoaVersion for an interface record.
ClassInfoRecord Record(const MoaID& classId, const MoaID& iid, uint32_t last) {
  return ClassInfoRecord{classId, kMoaVersion, iid, last};
}

TEST_F(ExportsTest, ClassInfoHoldsSixRecordsInTableOrderAndAZeroTerminator) {
  ClassInfoRecord* info = nullptr;
  ASSERT_EQ(module_->exports().getClassInfo(host_.allocator(), &info), 0);
  ASSERT_NE(info, nullptr);
  // Six records and the terminator make seven, and 280 / 7 gives 40 bytes a record. A class or
  // interface added to the table changes this figure.
  EXPECT_EQ(host_.BlockSize(info), 280u);

  const ClassInfoRecord expected[] = {
      Record(kClassIdCRegister, kIID_ClassRecord, 1),
      Record(kClassIdCRegister, kIID_IMoaRegister, kMoaVersion),
      Record(kClassIdCScript, kIID_ClassRecord, 1),
      Record(kClassIdCScript, kIID_IMoaMmXScript, kMoaVersion),
      Record(kClassIdCScript, kIID_IMoaMmXValue, kMoaVersion),
      Record(kClassIdCScript, kIID_IMoaNotificationClient, kMoaVersion),
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    // Whole records are compared as bytes, so a wrong version or last field fails as surely as a
    // wrong id.
    EXPECT_EQ(std::memcmp(&info[i], &expected[i], sizeof(ClassInfoRecord)), 0) << "record " << i;
  }
  const MoaID zero{};
  EXPECT_TRUE(SameId(info[6].classId, zero));
  EXPECT_TRUE(SameId(info[6].interfaceId, zero));
  // The table comes from the allocator passed in, and the caller has to free it there.
  host_.allocator()->Free(info);
}

TEST_F(ExportsTest, ClassInfoWithoutMemoryAnswersOutOfMemoryAndNull) {
  const size_t blocks = host_.LiveBlocks();
  host_.FailNextAllocations(1);
  // The pointer starts out non-null, so the null seen below must have been written by the call.
  ClassInfoRecord* info = reinterpret_cast<ClassInfoRecord*>(&host_);
  EXPECT_EQ(module_->exports().getClassInfo(host_.allocator(), &info), kErrOutOfMemory);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(host_.LiveBlocks(), blocks);
}

TEST_F(ExportsTest, ClassFormAnswersEachClassAndLeavesOutValuesAloneForOthers) {
  struct Case {
    const MoaID* classId;
    MoaError answer;
    uint32_t size;
  };
  // An interface id stands in as a well-formed id that belongs to no class.
  const MoaID unknown = kIID_IMoaMmXValue;
  const Case cases[] = {
      {&kClassIdCRegister, 0, static_cast<uint32_t>(sizeof(HostObjectHeader))},
      {&kClassIdCScript, 0,
       sizeof(void*) == 4 ? 308u : 352u},  // the 32-bit host's figure, or 64-bit
      {nullptr, 0, static_cast<uint32_t>(sizeof(HostObjectHeader))},  // the first class
      {&unknown, kErrNoSuchClass, 12345},
  };
  for (const Case& c : cases) {
    // The starting size equals the one expected for the unknown class, which shows that a refused
    // call leaves the value as it was. The two function pointers start null for the same reason.
    uint32_t size = 12345;
    ClassInitFn init = nullptr;
    ClassDisposeFn dispose = nullptr;
    EXPECT_EQ(module_->exports().getClassForm(c.classId, &size, &init, &dispose), c.answer);
    EXPECT_EQ(size, c.size);
    if (c.answer == 0) {
      ASSERT_NE(init, nullptr);
      ASSERT_NE(dispose, nullptr);
    } else {
      EXPECT_EQ(init, nullptr);
      EXPECT_EQ(dispose, nullptr);
    }
  }
}

// The first two lookups pair an interface that exists with the class that lacks it, so a search
// that ignored the class id would wrongly succeed.
TEST_F(ExportsTest, GetInterfaceFindsInterfacesOnlyWhereTheClassHasThem) {
  stage::Ref<IMoaUnknown> object = module_->CreateObject(kClassIdCRegister);
  ASSERT_TRUE(object);
  const auto& exports = module_->exports();

  void* out = &host_;
  EXPECT_EQ(exports.getInterface(object.get(), &kClassIdCScript, &kIID_IMoaRegister, &out),
            kErrNoSuchInterface);
  EXPECT_EQ(exports.getInterface(object.get(), &kClassIdCRegister, &kIID_IMoaMmXValue, &out),
            kErrNoSuchInterface);

  // A null class id searches every class.
  out = nullptr;
  ASSERT_EQ(exports.getInterface(object.get(), nullptr, &kIID_IMoaRegister, &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(module_->CanUnloadNow(), kErrObjectsAlive);
  static_cast<IMoaRegister*>(out)->Release();
  // The class object is still held here, yet the module may unload: the count that matters is that
  // of interface objects, not of the host objects they belong to.
  EXPECT_EQ(module_->CanUnloadNow(), 0);
}

TEST_F(ExportsTest, GetClassObjectAlwaysAnswersNoSuchClass) {
  void* out = nullptr;
  EXPECT_EQ(module_->exports().getClassObject(&kClassIdCScript, &kIID_IMoaMmXValue, &out),
            kErrNoSuchClass);
  // Null arguments get the same answer as real ids.
  EXPECT_EQ(module_->exports().getClassObject(nullptr, nullptr, nullptr), kErrNoSuchClass);
}

TEST_F(ExportsTest, CanUnloadOnlyWhileNoInterfaceObjectLives) {
  EXPECT_EQ(module_->CanUnloadNow(), 0);
  HostValue object = NewObject();
  EXPECT_EQ(module_->CanUnloadNow(), kErrObjectsAlive);
  host_.Release(object);
  EXPECT_EQ(module_->CanUnloadNow(), 0);
  EXPECT_EQ(module_->LiveObjects(), 0u);
}

TEST_F(ExportsTest, RegistersTheMessageTableForTheScriptClass) {
  EXPECT_EQ(module_->message_table(), "xtra Zamu\nnew object me\n");
  EXPECT_TRUE(SameId(module_->script_class(), kClassIdCScript));

  // Loading the module has already registered it, so the entry is there without a call to Register
  // in this test.
  const std::vector<stage::RegistryEntryRecord> entries = host_.RegistryEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(SameId(entries[0].iid, kIID_IMoaMmXScript));
  const stage::RegistryValue* table = entries[0].Find("msgTable");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->type, 9u);
  // The size is recorded as 0 although the bytes hold the whole text; passing the text's length
  // would fail here.
  EXPECT_EQ(table->size, 0u);
  EXPECT_EQ(table->bytes, "xtra Zamu\nnew object me\n");
}

// Registering can fail at two points, adding the entry and then setting its value. Each is made to
// fail in turn, and the host's error code must come back unchanged.
TEST_F(ExportsTest, RegisterPassesOnAFailedEntryWithoutSettingAValue) {
  stage::Ref<IMoaUnknown> object = module_->CreateObject(kClassIdCRegister);
  ASSERT_TRUE(object);
  stage::Ref<IMoaRegister> reg = stage::QueryRef<IMoaRegister>(object.get(), kIID_IMoaRegister);
  ASSERT_TRUE(reg);
  const size_t entries = host_.RegistryEntries().size();
  const MoaError failure = static_cast<MoaError>(0x80041234u);

  host_.FailNextRegistryAdd(failure);
  EXPECT_EQ(reg->Register(host_.registry_cache(), nullptr), failure);
  const std::vector<stage::RegistryEntryRecord> after = host_.RegistryEntries();
  // Entries before this index come from loading the module and do have values, so the check starts
  // after them.
  for (size_t i = entries; i < after.size(); ++i) EXPECT_TRUE(after[i].values.empty());

  host_.FailNextRegistrySet(failure);
  EXPECT_EQ(reg->Register(host_.registry_cache(), nullptr), failure);
}

TEST_F(ExportsTest, InterfaceObjectsHoldTheirCountPlusOneReferencesOnTheirOwner) {
  stage::Ref<IMoaUnknown> object = module_->CreateObject(kClassIdCRegister);
  ASSERT_TRUE(object);
  // The owner's count is taken before the interface object exists, and the figures below are
  // relative to it. With an interface count of 1 the owner gains 2, with 2 it gains 3, and the
  // last Release gives back both remaining references at once.
  const int32_t refs = host_.ObjectRefs(object.get());

  void* out = nullptr;
  ASSERT_EQ(
      module_->exports().getInterface(object.get(), &kClassIdCRegister, &kIID_IMoaRegister, &out),
      0);
  auto* reg = static_cast<IMoaRegister*>(out);
  EXPECT_EQ(host_.ObjectRefs(object.get()), refs + 2);
  EXPECT_EQ(reg->AddRef(), 2u);
  EXPECT_EQ(host_.ObjectRefs(object.get()), refs + 3);
  EXPECT_EQ(reg->Release(), 1u);
  EXPECT_EQ(host_.ObjectRefs(object.get()), refs + 2);

  // Queries go to the owner: asking the register interface for itself is answered by the host.
  void* again = nullptr;
  EXPECT_EQ(reg->QueryInterface(&kIID_IMoaMmXScript, &again), kErrNoSuchInterface);
  EXPECT_EQ(again, nullptr);

  EXPECT_EQ(reg->Release(), 0u);
  EXPECT_EQ(host_.ObjectRefs(object.get()), refs);
  EXPECT_EQ(module_->CanUnloadNow(), 0);
}

TEST_F(ExportsTest, CreatorsWithoutMemoryOrNewHandlerAnswerOutOfMemory) {
  // With a new-handler installed, a failed allocation would be tried again instead of reported,
  // and the single failure set below would be hidden.
  ASSERT_EQ(std::get_new_handler(), nullptr);
  struct Case {
    const MoaID* classId;
    const MoaID* iid;
  };
  const Case cases[] = {
      {&kClassIdCRegister, &kIID_IMoaRegister},
      {&kClassIdCScript, &kIID_IMoaMmXScript},
      {&kClassIdCScript, &kIID_IMoaMmXValue},
      {&kClassIdCScript, &kIID_IMoaNotificationClient},
  };
  for (const Case& c : cases) {
    stage::Ref<IMoaUnknown> object = module_->CreateObject(*c.classId);
    ASSERT_TRUE(object);
    // Both baselines are taken once the class object exists, so they show whether the failed
    // creation left a reference on its owner or a block behind.
    const int32_t refs = host_.ObjectRefs(object.get());
    const size_t blocks = host_.LiveBlocks();
    host_.FailNextAllocations(1);
    // A non-null start shows that the creator itself clears the out pointer when it fails.
    void* out = &host_;
    EXPECT_EQ(module_->exports().getInterface(object.get(), c.classId, c.iid, &out),
              kErrOutOfMemory);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host_.ObjectRefs(object.get()), refs);
    EXPECT_EQ(host_.LiveBlocks(), blocks);
    EXPECT_EQ(module_->CanUnloadNow(), 0);
  }
}

int newHandlerCalls = 0;
// It frees nothing and simply returns, which by the rules of operator new means that the
// allocation is tried again.
void CountingNewHandler() { ++newHandlerCalls; }

TEST_F(ExportsTest, CreatorsRetryThroughTheNewHandlerUntilTheHostGivesMemory) {
#if defined(_WIN32)
  GTEST_SKIP() << "the DLL links its own C++ runtime, whose new-handler this program can't set";
#endif
  stage::Ref<IMoaUnknown> object = module_->CreateObject(kClassIdCRegister);
  ASSERT_TRUE(object);
  newHandlerCalls = 0;
  std::new_handler previous = std::set_new_handler(&CountingNewHandler);
  // Three failures mean three handler calls, and the fourth attempt gets the memory.
  host_.FailNextAllocations(3);
  void* out = nullptr;
  const MoaError answer =
      module_->exports().getInterface(object.get(), &kClassIdCRegister, &kIID_IMoaRegister, &out);
  // The old handler is put back before the first assertion, so a failure below cannot leave the
  // counting one installed for later tests.
  std::set_new_handler(previous);
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(newHandlerCalls, 3);
  ASSERT_NE(out, nullptr);
  static_cast<IMoaRegister*>(out)->Release();
}

// The class-level call made by hand, to see what it does with its record.
class XScriptCallTest : public XtraTest {
 protected:
  void SetUp() override {
    XtraTest::SetUp();
    object_ = module_->CreateObject(kClassIdCScript);
    ASSERT_TRUE(object_);
    xscript_ = stage::QueryRef<IMoaMmXScript>(object_.get(), kIID_IMoaMmXScript);
    ASSERT_TRUE(xscript_);
  }
  void TearDown() override {
    // The interface is let go before the object it was queried from, and both before the base
    // class's TearDown.
    xscript_.Reset();
    object_.Reset();
    XtraTest::TearDown();
  }

  stage::Ref<IMoaUnknown> object_;
  stage::Ref<IMoaMmXScript> xscript_;
};

TEST_F(XScriptCallTest, NewAnswersTheObjectAndReleasesTheFirstArgument) {
  HostValue args[1] = {host_.Integer(7)};
  // The 0 after the braces selects the handler: new is the first in the message table. The result
  // starts empty, and the 1 is the number of arguments.
  MethodCall call = {{0, 0}, 0, kEmptyValue, 1, args};
  ASSERT_EQ(xscript_->Call(&call), 0);
  // The argument had a single reference, so its being gone shows that the call released it.
  EXPECT_FALSE(host_.IsLive(args[0]));
  ASSERT_EQ(host_.KindOf(call.result), stage::ValueKind::kObject);
  EXPECT_EQ(ReadPrinted(call.result, "DirectorCode"), "\"UTF-8\"");
  // The new object is handed to the caller, who has to release it.
  host_.Release(call.result);
}

TEST_F(XScriptCallTest, OtherHandlersTouchNeitherResultNorArguments) {
  ScopedValue first(host_, host_.Integer(7));
  ScopedValue sentinel(host_, host_.Integer(8));
  HostValue args[1] = {first.get()};
  // Handler 1 is not in the message table. The result starts as a known value, so that a write to
  // it would be noticed.
  MethodCall call = {{0, 0}, 1, sentinel.get(), 1, args};
  EXPECT_EQ(xscript_->Call(&call), 0);
  EXPECT_TRUE(SameValue(call.result, sentinel.get()));
  EXPECT_EQ(host_.RefsOf(first.get()), 1);
}

TEST_F(XScriptCallTest, NewWithoutAValueInterfaceAnswersTheFailureAndLeavesTheResult) {
  ScopedValue sentinel(host_, host_.Integer(8));
  HostValue args[1] = {host_.Integer(7)};
  MethodCall call = {{0, 0}, 0, sentinel.get(), 1, args};
  // The failure is set after the values are made, so that it falls on an allocation inside Call.
  host_.FailNextAllocations(1);
  EXPECT_EQ(xscript_->Call(&call), kErrOutOfMemory);
  EXPECT_TRUE(SameValue(call.result, sentinel.get()));
  EXPECT_FALSE(host_.IsLive(args[0]));  // the argument is still the call's to release
}

// A host that answers the query for the value interface with a failure: whether it hands out
// the interface anyway or not, the call answers the failure, and the object it made is gone.
TEST_F(XScriptCallTest, NewWithAFailedQueryLeavesNoObjectBehind) {
  for (stage::Host::QueryAnswer answer :
       {stage::Host::QueryAnswer::kRefuse, stage::Host::QueryAnswer::kFailWithInterface}) {
    SCOPED_TRACE(static_cast<int>(answer));
    const size_t objects = module_->LiveObjects();
    host_.SetObjectQueryAnswer(kIID_IMoaMmXValue, answer);
    MoaError error = 0;
    HostValue object = module_->New(&error);
    // The normal answer is restored before the checks, so a failed expectation does not leave the
    // host refusing the interface.
    host_.SetObjectQueryAnswer(kIID_IMoaMmXValue, stage::Host::QueryAnswer::kNormal);
    EXPECT_EQ(error, kErrNoInterface);
    EXPECT_EQ(host_.KindOf(object), stage::ValueKind::kVoid);
    // In the second answer the host hands out an interface along with its error, so this also
    // shows that the interface was released and not just ignored.
    EXPECT_EQ(module_->LiveObjects(), objects);
  }
}

}  // namespace
}  // namespace zamu
