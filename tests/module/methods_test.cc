// The methods of a VEV object, called through the stand-in host as a script would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/module/test_support.h"
#include "tests/support/xtra_fixture.h"
#include "tools/tracker_server/scripted_tracker_server.h"

namespace zamu {
namespace {

// Calls methods on a VEV object and checks three things each time: the answer code, the result
// value, and what the object holds afterwards. Most calls go through CallPrinted, which hands its
// arguments over to the call and releases the result, so a value the test still needs goes in
// through Shared. CallRaw builds the call record itself for the cases where the result slot must
// stay as it was, and there the arguments remain the test's to release. State a method changed is
// read back through properties, reference counts or the GUID value behind StoredDirectorCode.
class MethodsTest : public XtraObjectTest {
 protected:
  // Calls `name` with a record whose result starts as `sentinel` (args[0] empty, then `args`,
  // which stay the caller's).
  MoaError CallRaw(const std::string& name, std::vector<HostValue> args, HostValue* result) {
    // The vector is the function's own copy, so the placeholder never shows up in the caller's
    // list. It counts as an argument: a call without arguments still passes a count of 1.
    args.insert(args.begin(), kEmptyValue);
    // The record points into `args`, so it may only be filled in after the insert, which can move
    // the elements.
    MethodCall call = {
        {0, 0}, host_.Intern(name), *result, static_cast<int32_t>(args.size()), args.data()};
    MoaError answer = host_.XValueOf(object_)->CallMethod(&call);
    *result = call.result;
    return answer;
  }
};

TEST_F(MethodsTest, InterfaceAndGetDirectorCodeOnANewObject) {
  // Starting at -1 makes the later check for 0 prove that the call really set the answer.
  MoaError answer = -1;
  HostValue result = kEmptyValue;
  ASSERT_EQ(host_.CallMethod(object_, "Interface", {}, &result), 0);
  EXPECT_EQ(host_.StringOf(result), ExpectedInterfaceUtf8());
  host_.Release(result);
  EXPECT_EQ(CallPrinted(object_, "GetDirectorCode", {}, &answer), "\"UTF-8\"");
  EXPECT_EQ(answer, 0);
}

TEST_F(MethodsTest, SetDirectorCodeAnswersOneAndStoresWhatFits) {
  struct Case {
    const char* label;
    // A function rather than a ready list, because the call uses up its arguments; each case makes
    // its values only when it runs.
    std::function<std::vector<HostValue>()> args;
    std::string stored;
  };
  const std::string longest(255, 'A');
  const Case cases[] = {
      {"UTF-8", [&] { return std::vector<HostValue>{host_.String("UTF-8")}; }, "UTF-8"},
      {"Latin-1", [&] { return std::vector<HostValue>{host_.String("ISO-8859-1")}; }, "ISO-8859-1"},
      {"integer", [&] { return std::vector<HostValue>{host_.Integer(5)}; }, ""},
      {"no argument", [&] { return std::vector<HostValue>{}; }, ""},
      {"255 bytes", [&] { return std::vector<HostValue>{host_.String(longest)}; }, longest},
      // One byte too many for the field: the encoding stays as it was.
      {"256 bytes", [&] { return std::vector<HostValue>{host_.String(longest + "A")}; }, "UTF-8"},
      {"much too long",
       [&] { return std::vector<HostValue>{host_.String(std::string(4000, 'B'))}; }, "UTF-8"},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps the outcomes apart: "UTF-8" afterwards means the write was
    // turned down, "" means an empty name was stored. The method's own result is 1 both times and
    // can't tell them apart.
    ScopedValue fresh(host_, NewObject());  // "UTF-8"
    MoaError answer = -1;
    EXPECT_EQ(CallPrinted(fresh.get(), "SetDirectorCode", c.args(), &answer), "1") << c.label;
    EXPECT_EQ(answer, 0) << c.label;
    // Read through the GUID value because that path does not convert. A name such as 255 times 'A'
    // is no real encoding, and a converted read could not be relied on to show it.
    EXPECT_EQ(StoredDirectorCode(fresh.get()), c.stored) << c.label;
  }
}

TEST_F(MethodsTest, DirectorCodeGovernsTheTextsHandedOut) {
  ASSERT_EQ(host_.WriteProperty(object_, "DirectorCode", host_.String("ISO-8859-1")), 0);
  HostValue result = kEmptyValue;
  ASSERT_EQ(host_.CallMethod(object_, "Interface", {}, &result), 0);
  const std::string text = host_.StringOf(result).value_or("");
  host_.Release(result);
  // Two marker bytes and the six letters of "common" make the 8 compared; in UTF-8 the marker
  // alone takes four bytes. The literal is split because a hex escape swallows every hex digit
  // after it, and 'c' is one.
  EXPECT_EQ(text.substr(0, 8),
            "\xA1\xE1"
            "common");
  EXPECT_EQ(ReadPrinted(object_, "DirectorCode"), "\"ISO-8859-1\"");
}

// The narrow encoding with a suffix is an encoding like any other: it reads back, and it can be
// left again.
TEST_F(MethodsTest, NarrowDirectorCodeWithASuffixReadsBackAndCanBeLeft) {
  for (const char* code : {"char//IGNORE", "CHAR//TRANSLIT"}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(host_.WriteProperty(object_, "DirectorCode", host_.String(code)), 0);
    EXPECT_EQ(ReadPrinted(object_, "DirectorCode"), std::string("\"") + code + "\"");
    // The new name is itself converted from the encoding being left, so this write works only if
    // that encoding can still be converted from.
    ASSERT_EQ(host_.WriteProperty(object_, "DirectorCode", host_.String("UTF-8")), 0);
    EXPECT_EQ(ReadPrinted(object_, "DirectorCode"), "\"UTF-8\"");
  }
}

TEST_F(MethodsTest, GetAtReadsThePropertyNamedByAString) {
  MoaError answer = -1;
  EXPECT_EQ(CallPrinted(object_, "GetAt", {host_.String("DirectorCode")}, &answer),
            ReadPrinted(object_, "DirectorCode"));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(CallPrinted(object_, "GetAt", {host_.String("CIDcount")}), "0");
  // The method is found and the property is not, so the answer is the property error, unlike a
  // GetAt whose argument is no string.
  CallPrinted(object_, "GetAt", {host_.String("foo")}, &answer);
  EXPECT_EQ(answer, kErrNoSuchProperty);
}

TEST_F(MethodsTest, SetAtWritesThePropertyNamedByAString) {
  MoaError answer = -1;
  CallPrinted(object_, "SetAt", {host_.String("DirectorCode"), host_.String("ISO-8859-1")},
              &answer);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(StoredDirectorCode(object_), "ISO-8859-1");
  CallPrinted(object_, "SetAt", {host_.String("CIDcount"), host_.Integer(4)}, &answer);
  EXPECT_EQ(answer, kErrNoSuchProperty);
  // OnData can be written but not read, so the answer code is all there is to check here.
  CallPrinted(object_, "SetAt", {host_.String("OnData"), host_.Symbol("gotIt")}, &answer);
  EXPECT_EQ(answer, 0);  // that the handler is used is a delivery test
}

TEST_F(MethodsTest, UnmatchedCallsAnswerNoSuchMethodAndLeaveTheResult) {
  struct Case {
    const char* name;
    std::function<HostValue()> argument;  // null: none
  };
  const Case cases[] = {
      {"foo", nullptr},
      {"delete", nullptr},
      {"GetAt", [&] { return host_.Symbol("DirectorCode"); }},  // only a string names a property
      {"SetAt", [&] { return host_.Symbol("OnData"); }},
      {"GetAt", nullptr},
      {"SetAt", [&] { return host_.Integer(1); }},
  };
  for (const Case& c : cases) {
    // The result slot starts out as this integer. Finding the same two words in it afterwards
    // shows that a refused call wrote nothing there, not even an empty value.
    ScopedValue sentinel(host_, host_.Integer(42));
    std::vector<HostValue> args;
    if (c.argument) args.push_back(c.argument());
    HostValue result = sentinel.get();
    EXPECT_EQ(CallRaw(c.name, args, &result), kErrNoSuchMethod) << c.name;
    EXPECT_TRUE(SameValue(result, sentinel.get())) << c.name;
    // CallRaw copies the handles without adding references, so each argument still has its one
    // reference to give back here.
    for (HostValue arg : args) host_.Release(arg);
  }
}

TEST_F(MethodsTest, SetScriptObjectHoldsExactlyOneReferenceToTheLatest) {
  ScopedValue first(host_, host_.Script("first"));
  ScopedValue second(host_, host_.Script("second"));

  // Shared raises the count from 1 to 2 and the call takes that share over, leaving the test's
  // reference and the object's. The second call goes to 3 and must come back to 2.
  CallPrinted(object_, "SetScriptObject", {Shared(first.get())});
  EXPECT_EQ(host_.RefsOf(first.get()), 2);
  CallPrinted(object_, "SetScriptObject", {Shared(first.get())});
  EXPECT_EQ(host_.RefsOf(first.get()), 2);  // the same one twice: still one reference held

  CallPrinted(object_, "SetScriptObject", {Shared(second.get())});
  EXPECT_EQ(host_.RefsOf(first.get()), 1);  // released once
  EXPECT_EQ(host_.RefsOf(second.get()), 2);

  CallPrinted(object_, "SetScriptObject", {});  // no argument: kept as it was
  EXPECT_EQ(host_.RefsOf(second.get()), 2);

  // Clearing the handle afterwards keeps any later release from reaching an object that is already
  // gone.
  host_.Release(object_);  // disposal lets the held one go
  object_ = kEmptyValue;
  EXPECT_EQ(host_.RefsOf(second.get()), 1);
}

// The count of 2 is the test's own reference plus the one the object keeps from the share handed
// over.
TEST_F(MethodsTest, ScriptObjectPropertyWriteIsSetScriptObject) {
  ScopedValue script(host_, host_.Script("me"));
  EXPECT_EQ(host_.WriteProperty(object_, "ScriptObject", Shared(script.get())), 0);
  EXPECT_EQ(host_.RefsOf(script.get()), 2);
}

TEST_F(MethodsTest, OpenToAPortWhereNothingListensLeavesMinusOne) {
  RefusingLoopbackPort refusing;
  MoaError answer = -1;
  // The failure shows only in the result. The call itself still answers 0, and no connection is
  // counted.
  EXPECT_EQ(CallPrinted(object_, "Open", {host_.String(refusing.address())}, &answer), "-1");
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ReadPrinted(object_, "CIDcount"), "0");
}

TEST_F(MethodsTest, OpenAndReactorRunOnALiveServer) {
  // A local of the test body, so the server goes away before the fixture's object does, while the
  // reactor threads may still be running.
  ScriptedTrackerServer server;
  ASSERT_TRUE(server.ok());
  EXPECT_EQ(CallPrinted(object_, "Open", {host_.String(server.address())}), "0");
  EXPECT_EQ(ReadPrinted(object_, "CIDcount"), "1");
  EXPECT_NE(CallPrinted(object_, "reactor_run"), "-1");
  EXPECT_NE(CallPrinted(object_, "Reactor_Run"), "-1");  // a second thread; disposal ends both
  // Open returning 0 speaks for the client's side only; the server may take the connection a
  // little later, hence a wait with a deadline.
  ASSERT_TRUE(server.WaitForConnections(1, kWaitDeadline));
}

}  // namespace
}  // namespace zamu
