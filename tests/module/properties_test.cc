// Properties, printed forms and the unsupported slots of a VEV object, driven through the
// stand-in host as a script would.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "host/moa_ids.h"
#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"

namespace zamu {
namespace {

// Reads and writes the properties of a VEV object and checks its printed form, its symbol form and
// the slots it does not support. Calls a script could make go through the host's ReadProperty and
// WriteProperty, while index counts, the alternative read and the unsupported slots are reached on
// the object's interface directly. Refused reads are checked with a sentinel in the out value,
// refused writes by looking at the stored state again. Values that reads hand out belong to the
// test, which releases them before the fixture compares live values.
class PropertiesTest : public XtraObjectTest {
 protected:
  // The tests use this pointer without releasing it, so it is good only as long as object_ is
  // alive.
  IMoaMmXValue* xvalue() { return host_.XValueOf(object_); }
};

TEST_F(PropertiesTest, ReadsAnswerTheirValues) {
  struct Case {
    const char* name;
    const char* printed;
  };
  const Case cases[] = {
      {"DirectorCode", "\"UTF-8\""},
      {"directorcode", "\"UTF-8\""},  // host symbols ignore case
      {"CIDcount", "0"},
      {"ConnectionList", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPrinted(object_, c.name), c.printed) << c.name;
}

TEST_F(PropertiesTest, InterfaceIsTheDescriptionInUtf8EndingInACarriageReturn) {
  HostValue out = kEmptyValue;
  ASSERT_EQ(host_.ReadProperty(object_, "interface", &out), 0);
  const std::string text = host_.StringOf(out).value_or("");
  host_.Release(out);
  EXPECT_EQ(text, ExpectedInterfaceUtf8());
  // Stops the test here on an empty text, since back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\r');
}

TEST_F(PropertiesTest, AddressPropertiesAreIntegers) {
  for (const char* name : {"Pointer", "Ppointer", "IID_ptr"}) {
    HostValue out = kEmptyValue;
    ASSERT_EQ(host_.ReadProperty(object_, name, &out), 0) << name;
    // The numbers are addresses and differ from run to run, so only the kind can be compared.
    EXPECT_EQ(host_.KindOf(out), stage::ValueKind::kInteger) << name;
    host_.Release(out);
  }
}

TEST_F(PropertiesTest, UnknownAndWriteOnlyNamesAreRefusedOnReadWithTheOutValueUntouched) {
  // The first two names can be written but not read, and "Open" is a method; neither sort may pass
  // for a readable property.
  for (const char* name : {"ScriptObject", "OnData", "foo", "delete", "Open"}) {
    ScopedValue sentinel(host_, host_.Integer(42));
    // Copies the handle without adding a reference, so the sentinel is still released just once,
    // by its scope.
    HostValue out = sentinel.get();
    EXPECT_EQ(host_.ReadProperty(object_, name, &out), kErrNoSuchProperty) << name;
    EXPECT_TRUE(SameValue(out, sentinel.get())) << name;
  }
}

TEST_F(PropertiesTest, ReadOnlyAndUnknownNamesAreRefusedOnWrite) {
  for (const char* name : {"CIDcount", "Pointer", "Ppointer", "IID", "IID_ptr", "interface",
                           "ConnectionList", "foo"}) {
    // WriteProperty takes the integer over even when the write is refused, so there is nothing to
    // release here.
    EXPECT_EQ(host_.WriteProperty(object_, name, host_.Integer(1)), kErrNoSuchProperty) << name;
  }
  EXPECT_EQ(ReadPrinted(object_, "DirectorCode"), "\"UTF-8\"");
}

TEST_F(PropertiesTest, WritingDirectorCodeWithANonStringEmptiesIt) {
  // The integer is not turned into the text "5". The write succeeds and stores the empty name, as
  // SetDirectorCode does with an integer.
  EXPECT_EQ(host_.WriteProperty(object_, "DirectorCode", host_.Integer(5)), 0);
  EXPECT_EQ(StoredDirectorCode(object_), "");
}

TEST_F(PropertiesTest, IndexedWritesHandTheMethodTheFirstIndexAndRefuseMoreThanTwo) {
  struct Case {
    int32_t indexCount;
    MoaError answer;
    const char* stored;
  };
  const Case cases[] = {
      {0, 0, "ISO-8859-1"},  // the new value itself
      {1, 0, "ISO-8859-1"},  // the first index value
      {2, 0, "ISO-8859-1"},
      {3, kErrNoSuchProperty, "UTF-8"},
  };
  for (const Case& c : cases) {
    // Puts the starting state back for each case; without it the refused write with three indexes
    // would find "ISO-8859-1" left by the case before.
    ASSERT_EQ(host_.WriteProperty(object_, "DirectorCode", host_.String("UTF-8")), 0);
    ScopedValue name(host_, host_.String("ISO-8859-1"));
    ScopedValue other(host_, host_.Integer(9));
    HostValue indexValues[3] = {name.get(), other.get(), other.get()};
    // With indexes present the new value is the integer 9, which would empty the field if it were
    // used. Finding "ISO-8859-1" stored therefore proves that the first index value was taken.
    HostValue newValue = c.indexCount == 0 ? name.get() : other.get();
    EXPECT_EQ(
        xvalue()->WriteProperty(host_.Intern("DirectorCode"), c.indexCount, indexValues, &newValue),
        c.answer)
        << c.indexCount;
    EXPECT_EQ(StoredDirectorCode(object_), c.stored) << c.indexCount;
    // On this direct call the values stay the test's: the object has neither kept a reference nor
    // released one.
    EXPECT_EQ(host_.RefsOf(name.get()), 1);
  }
}

TEST_F(PropertiesTest, ReadPropertyAltIsReadProperty) {
  // Each read makes a value of its own, so both are released and their texts are compared, not
  // their handles.
  HostValue a = kEmptyValue;
  HostValue b = kEmptyValue;
  const HostSymbol code = host_.Intern("DirectorCode");
  EXPECT_EQ(xvalue()->ReadProperty(nullptr, code, 0, nullptr, &a), 0);
  EXPECT_EQ(xvalue()->ReadPropertyAlt(nullptr, code, 0, nullptr, &b), 0);
  EXPECT_EQ(host_.StringOf(a), host_.StringOf(b));
  host_.Release(a);
  host_.Release(b);
  HostValue untouched = kEmptyValue;
  EXPECT_EQ(xvalue()->ReadPropertyAlt(nullptr, host_.Intern("OnData"), 0, nullptr, &untouched),
            kErrNoSuchProperty);
}

TEST_F(PropertiesTest, IIDIsAGuidValueHandedTheClassIdAndTheStoredDirectorCode) {
  HostValue guid = kEmptyValue;
  ASSERT_EQ(host_.ReadProperty(object_, "IID", &guid), 0);
  // The read creates one GUID value in the host, and it lives until the test releases it.
  // StoredDirectorCode relies on the same hand-over to see the field unconverted.
  EXPECT_EQ(host_.LiveGuidValues(), 1u);
  std::optional<MoaID> id = host_.GuidOf(guid);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(SameId(*id, kClassIdCScript));
  EXPECT_EQ(host_.GuidDirectorCode(guid), "UTF-8");
  host_.Release(guid);
  EXPECT_EQ(host_.LiveGuidValues(), 0u);
}

TEST_F(PropertiesTest, IIDWithoutAGuidValueAnswersTheHostsFailureAndLeavesTheOutValue) {
  // The cast is needed because the top bit is set, which makes the code negative as a signed
  // number. The test only asks that this exact value comes back from the read.
  const MoaError failure = static_cast<MoaError>(0x80044321u);
  host_.FailCreateInstance(failure);
  ScopedValue sentinel(host_, host_.Integer(42));
  HostValue out = sentinel.get();
  EXPECT_EQ(host_.ReadProperty(object_, "IID", &out), failure);
  EXPECT_TRUE(SameValue(out, sentinel.get()));
  // Lets the host create instances again, so the failure ends with this test's own check.
  host_.FailCreateInstance(0);
}

TEST_F(PropertiesTest, StringFormPrintsTheWholeAddressSoNoTwoObjectsPrintAlike) {
  // Both objects must be alive at the same time, since an address that has been freed could be
  // given out again.
  ScopedValue second(host_, NewObject());
  const std::string first = host_.Print(object_);
  const std::string other = host_.Print(second.get());
  // The address is printed as a signed decimal, so one with its top bit set begins with a minus
  // sign.
  EXPECT_TRUE(std::regex_match(first, std::regex("< VEV -?[0-9]+>"))) << first;
  EXPECT_NE(first, other);
  EXPECT_EQ(first, "< VEV " + std::to_string(reinterpret_cast<intptr_t>(xvalue())) + ">");
}

TEST_F(PropertiesTest, SymbolFormIsVEV) {
  HostSymbol symbol = 0;
  EXPECT_EQ(xvalue()->SymbolForm(&symbol), 0);
  EXPECT_EQ(symbol, host_.Intern("VEV"));
}

TEST_F(PropertiesTest, UnsupportedSlotsAnswerAsTheTableSays) {
  IMoaMmXValue* value = xvalue();
  // Starts at a value other than zero, and is set back to 7 before each call, so that a 0
  // afterwards shows the slot wrote it.
  uint32_t word = 7;
  EXPECT_EQ(value->Unsupported4(&word), kErrNotSupported);
  EXPECT_EQ(word, 0u);
  word = 7;
  // Clears the word like its neighbours but answers 0, so a caller can't tell from the answer that
  // nothing was done.
  EXPECT_EQ(value->Unsupported6(1, &word), 0);
  EXPECT_EQ(word, 0u);
  word = 7;
  EXPECT_EQ(value->Unsupported18(&word), kErrNotSupported);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(value->Unsupported5(1, 2), kErrNotSupported);
  EXPECT_EQ(value->Unsupported10(1, 2), kErrNotSupported);
  EXPECT_EQ(value->Unsupported12(1), kErrNotSupported);
  EXPECT_EQ(value->Unsupported15(1, 2), kErrNotSupported);
  EXPECT_EQ(value->Unsupported19(1), kErrNotSupported);
  EXPECT_EQ(value->Unsupported20(1), kErrNotSupported);
  EXPECT_EQ(value->AcceptData(nullptr), 0);
}

TEST_F(PropertiesTest, ListItemCallsEndInNoSuchMethodAndChangeNothing) {
  ScopedValue item(host_, host_.Integer(3));
  // As in a method call's arguments, the first place is empty and the item comes second.
  HostValue args[2] = {kEmptyValue, item.get()};
  EXPECT_EQ(xvalue()->DeleteItem(args), kErrNoSuchMethod);
  HostValue appended = item.get();
  EXPECT_EQ(xvalue()->AppendItem(&appended), kErrNoSuchMethod);
  EXPECT_TRUE(SameValue(appended, item.get()));
  // One reference, the test's own, shows that neither refused call kept or released the item.
  EXPECT_EQ(host_.RefsOf(item.get()), 1);
}

}  // namespace
}  // namespace zamu
