// The module's code linked into the test itself, on a host object of the stand-in, so a test
// can reach the object's connector and push records straight onto its queue. Events delivered
// to the script's handler onEvent are kept as printed. After every test the host holds as many
// live values as before it, no object is left and no fault was seen.
#ifndef ZAMU_TESTS_MODULE_INPROCESS_FIXTURE_H_
#define ZAMU_TESTS_MODULE_INPROCESS_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/moa_ids.h"
#include "module/exports.h"
#include "script/script_value.h"
#include "stage/host.h"
#include "stage/ref.h"
#include "tracker/ccr_connector.h"

namespace zamu {

class InProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baselineValues_ = host_.LiveValues();
    stage::ClassForm form{};
    form.classId = kClassIdCScript;
    ASSERT_EQ(DllGetClassForm(&kClassIdCScript, &form.instanceSize, &form.init, &form.dispose), 0);
    form.getInterface = &DllGetInterface;
    form.owner = &kModuleTag;
    stage::Ref<IMoaUnknown> hostObject = host_.CreateObject(form);
    ASSERT_TRUE(hostObject);
    stage::Ref<IMoaMmXValue> xvalue =
        stage::QueryRef<IMoaMmXValue>(hostObject.get(), kIID_IMoaMmXValue);
    ASSERT_TRUE(xvalue);
    object_ = host_.WrapXValue(xvalue.get());
    value_ = static_cast<CScript_IMoaMmXValue*>(xvalue.get());

    script_ = host_.Script("receiver");
    host_.SetHandler(script_, "onEvent", [this](const std::vector<HostValue>& args) {
      delivered_.push_back(args.size() == 2 ? host_.Print(args[1]) : "<bad call>");
      return kEmptyValue;
    });
    host_.AddRef(script_);
    ASSERT_EQ(host_.WriteProperty(object_, "ScriptObject", script_), 0);
    ASSERT_EQ(host_.WriteProperty(object_, "OnData", host_.Symbol("onEvent")), 0);
  }

  void TearDown() override {
    host_.Release(object_);
    host_.Release(script_);
    EXPECT_EQ(DllCanUnloadNow(), 0);
    EXPECT_EQ(host_.LiveObjects(), 0u);
    EXPECT_EQ(host_.LiveValues(), baselineValues_);
    EXPECT_EQ(host_.FaultCount(), 0u);
  }

  CCRConnector* connector() { return value_->instance()->connector; }

  void PushShort(int32_t cid, int32_t cmd) { connector()->PushEvent(NewShortEvent(cid, cmd)); }
  void PushFrame(int32_t cid, const std::vector<BlobSample>& samples) {
    connector()->PushEvent(
        NewFrameEvent(cid, static_cast<int32_t>(samples.size()), samples.data()));
  }

  static constexpr char kModuleTag = 0;

  stage::Host host_;
  size_t baselineValues_ = 0;
  HostValue object_ = kEmptyValue;
  HostValue script_ = kEmptyValue;
  CScript_IMoaMmXValue* value_ = nullptr;
  std::vector<std::string> delivered_;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_MODULE_INPROCESS_FIXTURE_H_
