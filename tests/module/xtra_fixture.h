// A stand-in host with the built xtra loaded and registered. After every test the host holds as
// many live values as before it, and has seen no fault.
#ifndef ZAMU_TESTS_MODULE_XTRA_FIXTURE_H_
#define ZAMU_TESTS_MODULE_XTRA_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/module_library.h"
#include "tests/module/test_support.h"

namespace zamu {

class XtraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module_ = stage::ModuleLibrary::Load(ZAMU_XTRA_PATH, host_, &error);
    ASSERT_NE(module_, nullptr) << error;
    baselineValues_ = host_.LiveValues();
  }

  void TearDown() override {
    EXPECT_EQ(host_.LiveValues(), baselineValues_) << "host values leaked or over-released";
    EXPECT_EQ(host_.OpenStringBorrows(), 0u);
    module_.reset();
    std::string faults;
    for (const std::string& fault : host_.Faults()) faults += fault + "\n";
    EXPECT_EQ(host_.FaultCount(), 0u) << faults;
  }

  // A new VEV object through the message table's `new`; the caller releases it.
  HostValue NewObject() {
    MoaError error = 0;
    HostValue object = module_->New(&error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(host_.KindOf(object), stage::ValueKind::kObject);
    return object;
  }

  // Reads a property and prints it; "<error>" when the read fails.
  std::string ReadPrinted(HostValue object, const std::string& name) {
    HostValue out = kEmptyValue;
    if (host_.ReadProperty(object, name, &out) != 0) return "<error>";
    std::string printed = host_.Print(out);
    host_.Release(out);
    return printed;
  }

  // Calls a method and prints its result; the answer goes to *answer when given.
  std::string CallPrinted(HostValue object, const std::string& name,
                          std::vector<HostValue> args = {}, MoaError* answer = nullptr) {
    HostValue result = kEmptyValue;
    MoaError code = host_.CallMethod(object, name, std::move(args), &result);
    if (answer != nullptr) *answer = code;
    std::string printed = host_.Print(result);
    host_.Release(result);
    return printed;
  }

  // A share of `value` for a call that takes over its arguments.
  HostValue Shared(HostValue value) {
    host_.AddRef(value);
    return value;
  }

  // The DirectorCode field exactly as stored: the IID read hands it unconverted to a GuidValue.
  std::string StoredDirectorCode(HostValue object) {
    HostValue guid = kEmptyValue;
    if (host_.ReadProperty(object, "IID", &guid) != 0) return "<error>";
    std::string code = host_.GuidDirectorCode(guid).value_or("<none>");
    host_.Release(guid);
    return code;
  }

  stage::Host host_;
  std::unique_ptr<stage::ModuleLibrary> module_;
  size_t baselineValues_ = 0;
};

// The interface description as a new object hands it out: converted from the C locale's ASCII
// to UTF-8, where each marker byte (invalid in ASCII) becomes its Latin-1 character.
inline std::string ExpectedInterfaceUtf8() {
  const std::string marker = "\xC2\xA1\xC3\xA1";
  return marker +
         "common\r-Interface:STRING\r+Directorcode:STRING\r-Pointer:LONG_PTR\r"
         "-Ppointer:LONG_PTR\r" +
         marker +
         "VEV\rOpen(hostname:STRING):INT\rReactor_Run():INT\r-IID:GUID\r"
         "#ScriptObject:SCRIPT\r#OnData:Symbol\r-CIDcount:INT\r-ConnectionList:LIST\r";
}

}  // namespace zamu

#endif  // ZAMU_TESTS_MODULE_XTRA_FIXTURE_H_
