// Host objects of a module class, driven by a class defined here in place of a module.
#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "tests/stage/module_interface.h"

namespace zamu {
namespace stage {
namespace {

// Has a host create objects from a ClassForm whose callbacks are the plain functions here, and
// checks when it runs them. The callbacks record each run in one shared Counters, whose address is
// also the form's last field and the key that LiveObjectsOf takes. The fixture clears it before
// each test, and the tests set these counts against the host's own counts of references, objects,
// blocks and faults.
struct Counters {
  int inits = 0;
  int disposes = 0;
  int creations = 0;
  void* lastBlock = nullptr;
};
Counters counters;

// The interface object this class hands out; it ignores every notification.
class TestClient final : public ModuleInterface<IMoaNotificationClient> {
 public:
  using ModuleInterface::ModuleInterface;
  MoaError ZAMU_CALL OnNotification(const MoaID*, void*, void*) override { return 0; }
};

MoaError ZAMU_CALL Init(void* block) {
  ++counters.inits;
  counters.lastBlock = block;
  return 0;
}
MoaError ZAMU_CALL FailingInit(void*) { return kErrOutOfMemory; }
void ZAMU_CALL Dispose(void* block) {
  ++counters.disposes;
  counters.lastBlock = block;
}
// The new TestClient takes block as its owner and adds two references to it. The count goes up
// before the allocation, so creations counts attempts, and a refused interface leaves it alone.
MoaError ZAMU_CALL GetInterface(void* block, const MoaID*, const MoaID* iid, void** out) {
  if (!SameId(*iid, kIID_IMoaNotificationClient)) return kErrNoSuchInterface;
  ++counters.creations;
  return CreateModuleInterface<TestClient>(block, out);
}

class HostObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { counters = Counters(); }
  ClassForm Form(uint32_t size = 64) {
    return ClassForm{kClassIdCScript, size, Init, Dispose, GetInterface, &counters};
  }

  Host host_;
};

TEST_F(HostObjectTest, HasTheHeaderAndRunsInitialiserAndDisposerOnce) {
  Ref<IMoaUnknown> object = host_.CreateObject(Form());
  ASSERT_TRUE(object);
  void* block = object.get();
  EXPECT_EQ(counters.inits, 1);
  EXPECT_EQ(counters.lastBlock, block);
  HostObjectHeader* header = HostObjectHeaderOf(block);
  EXPECT_EQ(header->callback, host_.callback());
  EXPECT_EQ(header->allocator, host_.allocator());
  EXPECT_NE(header->unknownTable, nullptr);
  EXPECT_EQ(host_.ObjectRefs(block), 1);
  EXPECT_EQ(host_.LiveObjectsOf(&counters), 1u);

  // This pair takes the count from 1 to 2 and back, so the Reset below is the last release and the
  // one that runs Dispose.
  object->AddRef();
  EXPECT_EQ(host_.ObjectRefs(block), 2);
  object->Release();
  object.Reset();
  EXPECT_EQ(counters.disposes, 1);
  // The object is gone by now; block serves only as an address to look up.
  EXPECT_EQ(host_.ObjectRefs(block), 0);
  EXPECT_EQ(host_.LiveObjects(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(HostObjectTest, KeepsOneInterfaceObjectPerInterfaceWhileItLives) {
  Ref<IMoaUnknown> object = host_.CreateObject(Form());
  void* block = object.get();
  Ref<IMoaNotificationClient> first =
      QueryRef<IMoaNotificationClient>(object.get(), kIID_IMoaNotificationClient);
  // The first query leaves 3 references on the block: ours and the interface object's two. This
  // one only raises the interface object's count, and its AddRef passes one on to the block,
  // giving 4.
  Ref<IMoaNotificationClient> second =
      QueryRef<IMoaNotificationClient>(object.get(), kIID_IMoaNotificationClient);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(counters.creations, 1);
  EXPECT_EQ(host_.ObjectRefs(block), 1 + 3);  // ours, and count 2 + 1 of the interface object

  // Once the module gives the interface object back, a new query makes a new one.
  first.Reset();
  // The interface object still holds two references here. At count 0 it frees its own block and
  // drops both, so the object goes from 3 to 1.
  second.Reset();
  EXPECT_EQ(host_.ObjectRefs(block), 1);
  EXPECT_EQ(host_.LiveBlocks(), 0u);
  Ref<IMoaNotificationClient> third =
      QueryRef<IMoaNotificationClient>(object.get(), kIID_IMoaNotificationClient);
  // The count tells a new interface object from the old one; the pointer might not, as a freed
  // address can be handed out again.
  EXPECT_EQ(counters.creations, 2);
  third.Reset();
  object.Reset();
  EXPECT_EQ(counters.disposes, 1);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(HostObjectTest, AQueryTheModuleRefusesAnswersItsCode) {
  Ref<IMoaUnknown> object = host_.CreateObject(Form());
  MoaError code = 0;
  Ref<IMoaMmXValue> value = QueryRef<IMoaMmXValue>(object.get(), kIID_IMoaMmXValue, &code);
  EXPECT_FALSE(value);
  EXPECT_EQ(code, kErrNoSuchInterface);
}

TEST_F(HostObjectTest, BlockIsAtLeastTheHeaderAndTheInstanceSize) {
  for (uint32_t size : {0u, 24u, 308u}) {
    SCOPED_TRACE(size);
    Ref<IMoaUnknown> object = host_.CreateObject(Form(size));
    auto* bytes = reinterpret_cast<unsigned char*>(object.get());
    EXPECT_EQ(HostObjectHeaderOf(object.get())->allocator, host_.allocator());
    // The class's own fields start zeroed after the header, up to the instance size.
    for (size_t i = sizeof(HostObjectHeader); i < size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // For sizes within the header the last byte belongs to the header, and for size 0 the unsigned
    // size - 1 would wrap to 4294967295.
    if (size > sizeof(HostObjectHeader)) bytes[size - 1] = 1;  // AddressSanitizer checks bounds
  }
  EXPECT_EQ(counters.disposes, 3);
}

TEST_F(HostObjectTest, AFailingInitialiserGivesNoObject) {
  ClassForm form = Form();
  // Dispose stays in the form, so a count of 0 below shows that the host did not call it for a
  // block whose initialiser failed.
  form.init = FailingInit;
  MoaError code = 0;
  EXPECT_FALSE(host_.CreateObject(form, &code));
  EXPECT_EQ(code, kErrOutOfMemory);
  EXPECT_EQ(counters.disposes, 0);
  EXPECT_EQ(host_.LiveObjects(), 0u);
}

TEST_F(HostObjectTest, UseAfterTheLastReleaseIsAFault) {
  Ref<IMoaUnknown> object = host_.CreateObject(Form());
  // Detach gives up the reference without releasing it, so no Ref adds a release of its own to the
  // calls counted below.
  IMoaUnknown* raw = object.Detach();
  raw->Release();
  raw->Release();
  raw->AddRef();
  void* out = nullptr;
  EXPECT_EQ(raw->QueryInterface(&kIID_IMoaNotificationClient, &out), kErrNoInterface);
  // The first Release is the proper last one; the second Release, the AddRef and the
  // QueryInterface make one fault each.
  EXPECT_EQ(host_.FaultCount(), 3u);
  EXPECT_EQ(counters.disposes, 1);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
