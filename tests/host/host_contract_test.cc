// The numbers the host and the module agree on, written here once as literals: a change to one
// of the module's constants that the host would not follow fails here, not in the host.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/moa_exports.h"
#include "host/moa_ids.h"
#include "host/moa_types.h"
#include "stage/value_printer.h"

namespace zamu {
namespace {

// Compares each id as text, so a wrong digit in any of its fields shows in the failure message in
// the same form as the literal.
TEST(HostContract, Ids) {
  struct Case {
    const char* name;
    // A reference, so the row reads the module's own constant and doesn't hold a second copy of
    // it.
    const MoaID& id;
    const char* text;
  };
  const Case cases[] = {
      {"CRegister", kClassIdCRegister, "{A46F5A09-8627-4491-A4C0-6484EFA49C83}"},
      {"CScript", kClassIdCScript, "{8D589EEB-B36F-4F20-9BFB-6185D5F8F2F9}"},
      {"IMoaRegister", kIID_IMoaRegister, "{AC3E7803-0002-8FE5-0000-080007160DC3}"},
      {"IMoaMmXScript", kIID_IMoaMmXScript, "{AC401FB6-0001-F9B0-0000-0800072C6326}"},
      {"IMoaMmXValue", kIID_IMoaMmXValue, "{D9484A7A-D855-11D3-A49F-009027765A07}"},
      {"IMoaNotificationClient", kIID_IMoaNotificationClient,
       "{E58EE2CC-3D86-11D0-90AC-00059A80E82F}"},
      {"class record", kIID_ClassRecord, "{00000001-0000-0000-C000-000000000046}"},
      {"HostValueServices", kIID_HostValueServices, "{151A5780-32BD-11D0-8151-00AA005F3C08}"},
      {"HostListServices", kIID_HostListServices, "{AC96CF98-0045-5C0B-0000-0040105023FB}"},
      {"HostCallServices", kIID_HostCallServices, "{AC401B78-0000-FA7D-0000-0800072C6326}"},
      {"HostXValueServices", kIID_HostXValueServices, "{D9484A60-D855-11D3-A49F-009027765A07}"},
      {"HostServiceA", kIID_HostServiceA, "{AC96CFC0-0045-6597-0000-0040105023FB}"},
      {"HostServiceB", kIID_HostServiceB, "{BA9FA4A5-363E-11D2-AA59-00A0C9091428}"},
      {"HostServiceC", kIID_HostServiceC, "{C479AE20-41B2-11D0-96BF-00059A80E82F}"},
      {"HostServiceD", kIID_HostServiceD, "{7A002B52-1BFE-11D2-912D-00A0C90587DB}"},
      {"HostServiceE", kIID_HostServiceE, "{D9484A78-D855-11D3-A49F-009027765A07}"},
      {"HostServiceF", kIID_HostServiceF, "{99CD6DF0-49E8-11D2-A66D-00A0C9E73736}"},
      {"HostServiceG", kIID_HostServiceG, "{F367FFFF-11E7-11D2-9D18-00104B2797F3}"},
      {"HostNotificationService", kIID_HostNotificationService,
       "{CA015FDA-3D86-11D0-8125-00059A80E82F}"},
      {"idle notification", kNotifyIdle, "{3B881B5E-3E12-11D0-99A6-00059A80E82F}"},
      {"GuidValue", kClassIdGuidValue, "{EDEE5837-1917-4B9C-AB2D-D1BC034F5FBC}"},
  };
  // The match is of exact text: the braces, dashes and upper-case digits that FormatId prints
  // count as well.
  for (const Case& c : cases) EXPECT_EQ(c.text, stage::FormatId(c.id)) << c.name;
}

TEST(HostContract, ResultCodes) {
  struct Case {
    const char* name;
    MoaError code;
    // Unsigned, because these literals are above 0x7FFFFFFF and don't fit a signed 32-bit number.
    uint32_t literal;
  };
  const Case cases[] = {
      {"NotSupported", kErrNotSupported, 0x800407F1u},
      {"NoSuchProperty", kErrNoSuchProperty, 0x800407D5u},
      {"NoSuchMethod", kErrNoSuchMethod, 0x800407DFu},
      {"OutOfMemory", kErrOutOfMemory, 0x80040002u},
      {"ObjectsAlive", kErrObjectsAlive, 0x80040003u},
      {"NoSuchInterface", kErrNoSuchInterface, 0x80040004u},
      {"NoSuchClass", kErrNoSuchClass, 0x80040005u},
      {"NoInterface", kErrNoInterface, 0x80004002u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.literal, static_cast<uint32_t>(c.code)) << c.name;
    // The top bit makes the sign: 0x80040004 reads as -2147221500. Code that tests for a result
    // below zero depends on this.
    EXPECT_LT(c.code, 0) << c.name << ": a failure is negative as a signed 32-bit number";
  }
}

TEST(HostContract, TypeCodesVersionAndLayouts) {
  EXPECT_EQ(2, kValueTypeSymbol);
  EXPECT_EQ(3, kValueTypeString);
  EXPECT_EQ(0x0B0000C0u, kMoaVersion);
  EXPECT_EQ(16u, sizeof(MoaID));
  EXPECT_EQ(8u, sizeof(HostValue));
  EXPECT_EQ(40u, sizeof(ClassInfoRecord));
  // The size alone would not notice fields changing places within the same 40 bytes; the offset
  // pins where interfaceId begins.
  EXPECT_EQ(20u, offsetof(ClassInfoRecord, interfaceId));
  const HostValue empty = kEmptyValue;
  // The OR is zero only when both words are zero, so one check covers the two: 0 | 4 would give 4.
  EXPECT_EQ(0u, empty.word[0] | empty.word[1]);
}

// Exports are looked up by exact spelling, so a change of case matters too. This checks the
// constants, not the export table of a built module.
TEST(HostContract, ExportNames) {
  // EXPECT_STREQ compares characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ("DllGetClassInfo", kExportGetClassInfo);
  EXPECT_STREQ("DllGetClassForm", kExportGetClassForm);
  EXPECT_STREQ("DllGetInterface", kExportGetInterface);
  EXPECT_STREQ("DllGetClassObject", kExportGetClassObject);
  EXPECT_STREQ("DllCanUnloadNow", kExportCanUnloadNow);
}

}  // namespace
}  // namespace zamu
