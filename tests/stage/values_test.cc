// Value semantics and reference counts of the stand-in, seen through the services the module
// uses.
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/host.h"
#include "tests/stage/stage_test_util.h"

namespace zamu {
namespace stage {
namespace {

// Each test gets a Host of its own, so live values, borrows and faults counted in one test cannot
// leak into the next. Tests make values through the services, look at them through host_, and end
// by checking that nothing is left live.
class ValuesTest : public ::testing::Test {
 protected:
  // The caller owns the one reference that comes back and must release it. The check is EXPECT
  // because ASSERT returns void and cannot be used in a function that returns a value.
  HostValue NewInteger(int32_t number) {
    HostValue value;
    EXPECT_EQ(values_->IntegerToValue(number, &value), 0);
    return value;
  }
  HostValue NewString(const char* text) {
    HostValue value;
    EXPECT_EQ(values_->StringToValue(text, &value), 0);
    return value;
  }

  // Declared before the services because members are built in order and destroyed in reverse:
  // host_ must exist when ServiceOf queries it, and must still exist when the Refs let go.
  Host host_;
  Ref<HostValueServices> values_ = ServiceOf<HostValueServices>(host_, kIID_HostValueServices);
  Ref<HostListServices> lists_ = ServiceOf<HostListServices>(host_, kIID_HostListServices);
};

TEST_F(ValuesTest, MadeValuesReadBackWithTheirTypeCodes) {
  HostValue integer = NewInteger(-7);
  // Two bytes above 0x7F, to see that text passes through as raw UTF-8. The letter after \xA9 is
  // no hex digit, so the escape ends where it should.
  HostValue text = NewString("h\xC3\xA9llo");
  HostValue number;
  const float single = 0.1f;  // widened exactly: every one of the 64 bits must arrive
  ASSERT_EQ(values_->FloatToValue(single, &number), 0);
  HostSymbol cmd;
  ASSERT_EQ(values_->StringToSymbol("CMD", &cmd), 0);
  HostValue symbol;
  ASSERT_EQ(values_->SymbolToValue(cmd, &symbol), 0);

  EXPECT_EQ(host_.IntegerOf(integer), -7);
  EXPECT_EQ(host_.StringOf(text), "h\xC3\xA9llo");
  double read = *host_.FloatOf(number);
  double widened = single;
  // Compared bit by bit against the widened float, which is about 0.10000000149 and not the double
  // 0.1; a detour through decimal text or a second rounding would show here.
  EXPECT_EQ(std::memcmp(&read, &widened, sizeof read), 0);
  EXPECT_EQ(host_.SymbolNameOf(symbol), "CMD");

  // The cases hold plain copies of the handles and take no references, so they need no release and
  // do not change the live count below.
  struct Case {
    HostValue value;
    int32_t code;
  } cases[] = {{kEmptyValue, kTypeCodeVoid},
               {integer, kTypeCodeInteger},
               {number, kTypeCodeFloat},
               {text, kValueTypeString},
               {symbol, kValueTypeSymbol}};
  for (const Case& c : cases) {
    // Set afresh for each case, so that an answer left over from the case before cannot pass.
    int32_t code = -1;
    EXPECT_EQ(values_->ValueType(&c.value, &code), 0);
    EXPECT_EQ(code, c.code);
  }

  // integer, text, number and symbol. The empty value is not counted, nor is cmd, which is a bare
  // symbol number and not a value.
  EXPECT_EQ(host_.LiveValues(), 4u);
  for (HostValue v : {integer, text, number, symbol}) EXPECT_EQ(values_->ValueRelease(&v), 0);
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(ValuesTest, StringLengthAndBorrowedText) {
  HostValue text = NewString("UTF-8");
  int32_t length = 0;
  ASSERT_EQ(values_->ValueStringLength(&text, &length), 0);
  // Bytes without the terminating zero.
  EXPECT_EQ(length, 5);
  const char* bytes = nullptr;
  ASSERT_EQ(values_->ValueStringPtr(&text, &bytes), 0);
  EXPECT_STREQ(bytes, "UTF-8");
  EXPECT_EQ(host_.OpenStringBorrows(), 1u);
  // The borrow has to be closed before text is released below, since freeing a borrowed string
  // counts as a fault.
  EXPECT_EQ(values_->ValueReleaseStringPtr(&text), 0);
  EXPECT_EQ(host_.OpenStringBorrows(), 0u);

  HostValue integer = NewInteger(1);
  // Asking the wrong kind is answered with an error code but is no fault: the count at the end is
  // still zero.
  EXPECT_EQ(values_->ValueStringLength(&integer, &length), kErrWrongKind);
  host_.Release(text);
  host_.Release(integer);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

// Two kinds of misuse, one fault each: closing a borrow that was never opened, then freeing a
// string whose borrow is still open. Freeing also ends the borrow, so none stays on the books.
TEST_F(ValuesTest, BorrowMisuseIsAFault) {
  HostValue text = NewString("x");
  EXPECT_NE(values_->ValueReleaseStringPtr(&text), 0);  // no borrow open
  EXPECT_EQ(host_.FaultCount(), 1u);
  const char* bytes = nullptr;
  ASSERT_EQ(values_->ValueStringPtr(&text, &bytes), 0);
  host_.Release(text);  // freed while borrowed
  EXPECT_EQ(host_.FaultCount(), 2u);
  EXPECT_EQ(host_.OpenStringBorrows(), 0u);
}

// The count goes 1, 2 after the AddRef, 1 after the first release, and the value dies when the
// second takes it to 0.
TEST_F(ValuesTest, AddRefKeepsAValueUntilItsLastRelease) {
  HostValue value = NewInteger(5);
  ASSERT_EQ(values_->ValueAddRef(&value), 0);
  EXPECT_EQ(host_.RefsOf(value), 2);
  ASSERT_EQ(values_->ValueRelease(&value), 0);
  EXPECT_TRUE(host_.IsLive(value));
  ASSERT_EQ(values_->ValueRelease(&value), 0);
  EXPECT_FALSE(host_.IsLive(value));
  EXPECT_EQ(host_.LiveValues(), 0u);
}

// A stale handle must be recognised as stale and must not reach whatever value now sits in its
// slot, so second keeps its number and its single reference.
TEST_F(ValuesTest, ReleasingAFreedValueIsCountedEvenWhenItsSlotIsReused) {
  HostValue first = NewInteger(1);
  host_.Release(first);
  HostValue second = NewInteger(2);  // may take the freed slot
  EXPECT_EQ(values_->ValueRelease(&first), kErrInvalidValue);
  EXPECT_EQ(host_.FaultCount(), 1u);
  EXPECT_EQ(host_.IntegerOf(second), 2);
  EXPECT_EQ(host_.RefsOf(second), 1);
  int32_t code;
  EXPECT_EQ(values_->ValueType(&first, &code), kErrInvalidValue);
  // A handle no service gave out: this test has made just two values.
  HostValue neverMade = {{999, 1}};
  EXPECT_EQ(values_->ValueAddRef(&neverMade), kErrInvalidValue);
  // The stale release, the stale type query and the AddRef on a handle never made count one fault
  // each.
  EXPECT_EQ(host_.FaultCount(), 3u);
  host_.Release(second);
  EXPECT_EQ(host_.LiveValues(), 0u);
}

TEST_F(ValuesTest, TheEmptyValueIsReleasedAndAddedToWithoutEffect) {
  HostValue empty = kEmptyValue;
  EXPECT_EQ(values_->ValueRelease(&empty), 0);
  EXPECT_EQ(values_->ValueAddRef(&empty), 0);
  host_.Release(kEmptyValue);
  EXPECT_EQ(host_.FaultCount(), 0u);
  EXPECT_EQ(host_.LiveValues(), 0u);
}

// Appending through the services adds a reference and leaves the caller's alone, so the caller
// still has to release what it appended. Compare HostMadeListsTakeOverTheirElements, where the
// host's own builders consume it.
TEST_F(ValuesTest, ListsKeepTheirOwnReferences) {
  HostValue list;
  ASSERT_EQ(lists_->NewListValue(&list), 0);
  HostValue element = NewInteger(1);
  ASSERT_EQ(lists_->AppendValueToList(&list, &element), 0);
  host_.Release(element);
  EXPECT_EQ(host_.RefsOf(element), 1);  // the list's

  HostValue props;
  ASSERT_EQ(lists_->NewPropListValue(&props), 0);
  HostValue key = host_.Symbol("VEV");
  ASSERT_EQ(lists_->AppendValueToPropList(&props, &key, &list), 0);
  host_.Release(key);
  host_.Release(list);
  // props, its key, the nested list and that list's integer, the last three now kept alive by
  // their containers alone.
  EXPECT_EQ(host_.LiveValues(), 4u);
  EXPECT_EQ(host_.Print(props), "[#VEV: [1]]");

  host_.Release(props);  // frees the nested list and its element with it
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

// Releasing the outermost value has to free a chain of more than 200000 levels, which a release
// that calls itself once per level could not do on an ordinary stack.
TEST_F(ValuesTest, AListNestedVeryDeepIsReleasedWithoutRunningOutOfStack) {
  // As a script builds it with a = [1], then a = [a] over and over.
  HostValue nested = host_.List({host_.Integer(1)});
  for (int depth = 0; depth < 200000; ++depth) {
    // List takes over the reference to the old nested, so overwriting the variable loses nothing
    // and one release at the end covers the whole chain.
    nested = host_.List({nested});
    // Every thousandth level, 200 in all, is a property list, so the release must cope with both
    // container kinds in one chain.
    if (depth % 1000 == 0) nested = host_.PropList({{host_.Symbol("in"), nested}});
  }
  host_.Release(nested);
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

// A refused append must not take a reference: element would otherwise still be live after its one
// release. The refusals are error codes and not faults.
TEST_F(ValuesTest, AppendingToTheWrongKindChangesNothing) {
  HostValue list;
  ASSERT_EQ(lists_->NewListValue(&list), 0);
  HostValue props;
  ASSERT_EQ(lists_->NewPropListValue(&props), 0);
  HostValue element = NewInteger(1);
  EXPECT_EQ(lists_->AppendValueToList(&props, &element), kErrWrongKind);
  EXPECT_EQ(lists_->AppendValueToList(&element, &element), kErrWrongKind);
  EXPECT_EQ(lists_->AppendValueToPropList(&list, &element, &element), kErrWrongKind);
  EXPECT_EQ(host_.RefsOf(element), 1);
  for (HostValue v : {list, props, element}) host_.Release(v);
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

// A pair whose key or value is no longer live is refused whole: one fault, no reference taken
// on the live half, nothing appended.
TEST_F(ValuesTest, AppendingAPairWithADeadHalfTakesNeitherHalf) {
  for (const bool deadKey : {true, false}) {
    SCOPED_TRACE(deadKey ? "dead key" : "dead value");
    HostValue props;
    ASSERT_EQ(lists_->NewPropListValue(&props), 0);
    HostValue live = NewInteger(1);
    HostValue dead = NewInteger(2);
    host_.Release(dead);
    // Plain handle copies, so live still has exactly one reference before the append.
    HostValue key = deadKey ? dead : live;
    HostValue value = deadKey ? live : dead;
    EXPECT_EQ(lists_->AppendValueToPropList(&props, &key, &value), kErrInvalidValue);
    EXPECT_EQ(host_.RefsOf(live), 1);
    EXPECT_TRUE(host_.Entries(props).empty());
    EXPECT_EQ(host_.FaultCount(), 1u);
    // Cleared so that the second round again expects exactly one fault.
    host_.ClearFaults();
    host_.Release(live);
    host_.Release(props);
  }
  EXPECT_EQ(host_.LiveValues(), 0u);
}

// List and PropList take over the references passed in, which is why the test releases the two
// containers and none of their elements.
TEST_F(ValuesTest, HostMadeListsTakeOverTheirElements) {
  HostValue list = host_.List({host_.Integer(1), host_.String("a")});
  HostValue props = host_.PropList({{host_.Symbol("CMD"), host_.Integer(3)}});
  EXPECT_EQ(host_.Elements(list).size(), 2u);
  ASSERT_TRUE(host_.Property(props, "cmd").has_value());
  // Property lends the value without adding a reference: nothing is released for it, yet no value
  // is live at the end.
  EXPECT_EQ(host_.IntegerOf(*host_.Property(props, "cmd")), 3);
  EXPECT_FALSE(host_.Property(props, "CID").has_value());
  host_.Release(list);
  host_.Release(props);
  EXPECT_EQ(host_.LiveValues(), 0u);
}

TEST_F(ValuesTest, SymbolsIgnoreCaseAndKeepTheirFirstSpelling) {
  HostSymbol a, b, c, other;
  ASSERT_EQ(values_->StringToSymbol("OnData", &a), 0);
  ASSERT_EQ(values_->StringToSymbol("onData", &b), 0);
  ASSERT_EQ(values_->StringToSymbol("ONDATA", &c), 0);
  // One letter short of the others, so a match on a common prefix would be caught.
  ASSERT_EQ(values_->StringToSymbol("OnDat", &other), 0);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_NE(a, other);
  EXPECT_EQ(host_.SymbolName(b), "OnData");

  // A string's text names the same symbol.
  HostValue text = NewString("ondata");
  HostSymbol fromString = 0;
  ASSERT_EQ(values_->ValueToSymbol(&text, &fromString), 0);
  EXPECT_EQ(fromString, a);
  HostValue integer = NewInteger(1);
  EXPECT_EQ(values_->ValueToSymbol(&integer, &fromString), kErrWrongKind);

  // Neither call succeeds, so unknown never holds a value and must not be released. 0 is no
  // symbol, and 12345 is a number that was not handed out here.
  HostValue unknown;
  EXPECT_NE(values_->SymbolToValue(0, &unknown), 0);
  EXPECT_NE(values_->SymbolToValue(12345, &unknown), 0);
  host_.Release(text);
  host_.Release(integer);
  EXPECT_EQ(host_.LiveValues(), 0u);
}

// Calling a reserved slot returns an error and also counts as a fault, in either service.
TEST_F(ValuesTest, ReservedSlotsAreFaults) {
  EXPECT_EQ(values_->Reserved4(), kErrNotSupported);
  EXPECT_EQ(lists_->Reserved6(), kErrNotSupported);
  EXPECT_EQ(host_.FaultCount(), 2u);
}

TEST_F(ValuesTest, ACallFromAnotherThreadIsAFault) {
  std::thread other([this] { values_->Reserved8(); });
  // Joined before the faults are read, so the read cannot race with the call.
  other.join();
  // The fault is looked for by its text because a count would prove little: reserved slots are
  // faults on the host thread too.
  bool named = false;
  for (const std::string& fault : host_.Faults()) {
    named |= fault.find("other than the host thread") != std::string::npos;
  }
  EXPECT_TRUE(named);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
