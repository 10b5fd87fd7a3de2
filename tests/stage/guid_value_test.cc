// The host's own GuidValue class, made through CreateInstance as the module's IID read does.
#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "tests/stage/stage_test_util.h"

namespace zamu {
namespace stage {
namespace {

class GuidValueTest : public ::testing::Test {
 protected:
  // Returns the new object with a single reference, which the test has to release. A failed
  // creation is recorded as a test failure and gives null.
  IMoaMmXValue* Create() {
    void* made = nullptr;
    EXPECT_EQ(host_.callback()->CreateInstance(&kClassIdGuidValue, &kIID_IMoaMmXValue, &made), 0);
    return static_cast<IMoaMmXValue*>(made);
  }

  // Each test gets a fresh host, so the live, fault and query counts start from zero.
  Host host_;
};

TEST_F(GuidValueTest, TakesTheModulesCallsAndPrintsAsItsId) {
  IMoaMmXValue* guid = Create();
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(host_.LiveGuidValues(), 1u);

  HostValue code = host_.String("UTF-8");
  EXPECT_EQ(guid->WriteProperty(host_.Intern("DirectorCode"), 0, nullptr, &code), 0);
  // The text is released before it is read back below, so the object has to keep its own hold on
  // it.
  host_.Release(code);
  MoaID id = kClassIdCScript;
  EXPECT_EQ(guid->AcceptData(&id), 0);

  Ref<HostXValueServices> wrap = ServiceOf<HostXValueServices>(host_, kIID_HostXValueServices);
  HostValue value;
  ASSERT_EQ(wrap->XValueToValue(guid, &value), 0);
  wrap.Reset();
  // Wrapping added a second reference, so this release leaves one, held by the value.
  EXPECT_EQ(guid->Release(), 1u);  // the value keeps it alive
  EXPECT_EQ(host_.LiveGuidValues(), 1u);

  EXPECT_EQ(host_.Print(value), "{8D589EEB-B36F-4F20-9BFB-6185D5F8F2F9}");
  ASSERT_TRUE(host_.GuidOf(value).has_value());
  EXPECT_TRUE(SameId(*host_.GuidOf(value), kClassIdCScript));
  EXPECT_EQ(host_.GuidDirectorCode(value), "UTF-8");
  HostValue read = kEmptyValue;
  // The property was written as DirectorCode; reading it in lower case shows that names match
  // regardless of case.
  EXPECT_EQ(host_.ReadProperty(value, "directorcode", &read), 0);
  EXPECT_EQ(host_.StringOf(read), "UTF-8");
  host_.Release(read);

  host_.Release(value);
  EXPECT_EQ(host_.LiveGuidValues(), 0u);
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(GuidValueTest, RefusesOtherPropertiesAndKinds) {
  IMoaMmXValue* guid = Create();
  HostValue number = host_.Integer(1);
  // The number is the wrong kind for both writes, but an unknown property name is reported ahead
  // of the kind.
  EXPECT_EQ(guid->WriteProperty(host_.Intern("Other"), 0, nullptr, &number), kErrNoSuchProperty);
  EXPECT_EQ(guid->WriteProperty(host_.Intern("DirectorCode"), 0, nullptr, &number), kErrWrongKind);
  HostValue out = kEmptyValue;
  EXPECT_EQ(guid->ReadProperty(nullptr, host_.Intern("DirectorCode"), 0, nullptr, &out),
            kErrNoSuchProperty);  // never written
  host_.Release(number);
  guid->Release();
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(GuidValueTest, AReleaseTooManyIsAFault) {
  IMoaMmXValue* guid = Create();
  EXPECT_EQ(guid->Release(), 0u);
  // The first release already took the count to 0. This one also answers 0 and shows up as the
  // single fault.
  EXPECT_EQ(guid->Release(), 0u);
  EXPECT_EQ(host_.FaultCount(), 1u);
}

TEST_F(GuidValueTest, CreateInstanceQueriesNothing) {
  IMoaMmXValue* guid = Create();
  guid->Release();
  // Creation goes straight through the callback, so neither it nor the release may add a service
  // query.
  EXPECT_EQ(host_.CallbackStats().queries, 0u);
  EXPECT_EQ(host_.Stats(kIID_HostValueServices).queries, 0u);
}

TEST_F(GuidValueTest, CreateInstanceRefusals) {
  struct Case {
    const char* name;
    MoaID classId;
    MoaID iid;
    MoaError injected;
    MoaError expected;
  } cases[] = {
      {"unknown class", kClassIdCScript, kIID_IMoaMmXValue, 0, kErrNoSuchClass},
      {"unknown interface", kClassIdGuidValue, kIID_IMoaMmXScript, 0, kErrNoSuchInterface},
      {"injected failure", kClassIdGuidValue, kIID_IMoaMmXValue, kErrOutOfMemory, kErrOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases inject 0, which leaves the ids to cause the refusal. The third has valid
    // ids, so its error can come only from the injection.
    host_.FailCreateInstance(c.injected);
    // Starts as a non-null pointer so that the check below proves a refusal clears the output.
    void* made = &host_;
    EXPECT_EQ(host_.callback()->CreateInstance(&c.classId, &c.iid, &made), c.expected);
    EXPECT_EQ(made, nullptr);
  }
  host_.FailCreateInstance(0);
  EXPECT_EQ(host_.LiveGuidValues(), 0u);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
