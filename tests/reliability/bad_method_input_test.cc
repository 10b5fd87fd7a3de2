// Every method with every kind of argument, with none, and with no argument array at all: each
// answers as its contract says, leaves or releases the record's result as it should, changes
// only what it may, and leaks nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/bad_input_session.h"

namespace zamu {
namespace reliability {
namespace {

// Runs a table of methods against a table of argument kinds and checks the answer, the fate of the
// record's result and whether the argument is kept. For each pair the first test makes a fresh
// object, calls through CallRaw, prints a new result, runs the method's check and then calls
// Discard; the check has to come first because it reads the state that CallRaw recorded. The
// Expect helpers match the possible fates of a result: replaced, left alone or released. The
// second test calls slots of the object's interface directly.
class BadMethodInput : public BadInputSession {
 protected:
  // How one method call went.
  struct Observed {
    const ArgumentKind* kind;  // null: no argument
    RawCall call;
    std::string printedResult;  // when the call made a result
  };

  struct MethodCase {
    const char* method;
    // Checks the call; `object` is the VEV object it was made on.
    std::function<void(HostValue object, const Observed&)> check;
  };

  void ExpectNewResult(const Observed& seen, const std::string& printed) {
    EXPECT_EQ(seen.call.answer, 0);
    EXPECT_FALSE(seen.call.resultUntouched || seen.call.resultReleased);
    // An empty `printed` skips the comparison, for callers that look at the text themselves.
    if (!printed.empty()) {
      EXPECT_EQ(seen.printedResult, printed);
    }
  }
  void ExpectUntouched(const Observed& seen, MoaError answer) {
    EXPECT_EQ(seen.call.answer, answer);
    EXPECT_TRUE(seen.call.resultUntouched);
  }
  void ExpectReleased(const Observed& seen) {
    EXPECT_EQ(seen.call.answer, 0);
    EXPECT_TRUE(seen.call.resultReleased);
  }
  // The optional is tested, not the text, so the empty string counts as a string too.
  static bool IsString(const Observed& seen) { return seen.kind != nullptr && seen.kind->string; }

  std::vector<MethodCase> MethodCases() {
    auto noSuchMethod = [this](HostValue, const Observed& seen) {
      ExpectUntouched(seen, kErrNoSuchMethod);
    };
    return {
        {"Interface",
         [this](HostValue, const Observed& seen) {
           ExpectNewResult(seen, "");
           // Strings print in quotes, so a leading quote shows that the result is a string.
           EXPECT_EQ(seen.printedResult.substr(0, 1), "\"");
         }},
        {"GetDirectorCode",
         [this](HostValue, const Observed& seen) { ExpectNewResult(seen, "\"UTF-8\""); }},
        {"SetDirectorCode",
         [this](HostValue object, const Observed& seen) {
           ExpectNewResult(seen, "1");
           std::string stored = "";  // no string: the empty text
           if (IsString(seen)) {
             // At most 255 bytes are stored: "CIDcount" becomes the new code, while the megabyte
             // string leaves the object's initial UTF-8 in place.
             stored = seen.kind->string->size() < 256 ? *seen.kind->string : "UTF-8";
           }
           EXPECT_EQ(StoredDirectorCode(object), stored);
         }},
        {"GetAt",
         [this](HostValue, const Observed& seen) {
           // Anything but a string, or no argument, answers as if the method did not exist. A
           // string gets as far as the property lookup, where "CIDcount" reads 0 on a new object
           // and the empty and megabyte strings find nothing.
           if (!IsString(seen)) return ExpectUntouched(seen, kErrNoSuchMethod);
           if (*seen.kind->string == "CIDcount") return ExpectNewResult(seen, "0");
           ExpectUntouched(seen, kErrNoSuchProperty);
         }},
        {"SetAt",
         [this](HostValue, const Observed& seen) {
           // CIDcount can't be written; no other string here names a property.
           ExpectUntouched(seen, IsString(seen) ? kErrNoSuchProperty : kErrNoSuchMethod);
         }},
        {"onData",
         [this](HostValue object, const Observed& seen) {
           ExpectReleased(seen);
           const bool symbol = seen.kind != nullptr && seen.kind->symbol;
           // The call answers 0 whatever it is given, so its effect shows only in delivery: a
           // symbol replaces the handler, anything else leaves "before" in place.
           EXPECT_EQ(DeliveredHandler(object), symbol ? *seen.kind->symbol : "before");
         }},
        {"SetScriptObject", [this](HostValue, const Observed& seen) { ExpectReleased(seen); }},
        {"GetConnectionList",
         [this](HostValue, const Observed& seen) { ExpectNewResult(seen, "[]"); }},
        {"reactor_run",
         [this](HostValue, const Observed& seen) {
           ExpectNewResult(seen, "");
           // Only -1 is ruled out; the check fixes no exact value.
           EXPECT_NE(seen.printedResult, "-1");
         }},
        {"Open",
         [this](HostValue object, const Observed& seen) {
           ExpectNewResult(seen, "-1");  // no argument here names a reachable server
           EXPECT_EQ(ReadInteger(object, "CIDcount"), 0);
         }},
        {"foo", noSuchMethod},
        {"delete", noSuchMethod},
    };
  }
};

TEST_F(BadMethodInput, EveryMethodWithEveryKindOfArgument) {
  const std::vector<ArgumentKind> kinds = EveryKind();
  for (const MethodCase& method : MethodCases()) {
    // Each kind, then no argument, then no argument array.
    for (size_t k = 0; k <= kinds.size() + 1; ++k) {
      // With the eleven kinds, k from 0 to 10 picks a kind, 11 passes an array holding just the
      // empty args[0], and 12 passes a null array with a count of 0.
      const ArgumentKind* kind = k < kinds.size() ? &kinds[k] : nullptr;
      SCOPED_TRACE(std::string(method.method) + " with " +
                   (kind                ? kind->name
                    : k == kinds.size() ? "no argument"
                                        : "no argument array"));
      HostValue object = NewObject();
      // A known handler is set first, so that the onData check can tell a handler that was kept
      // from one that was replaced or lost.
      CallPrinted(object, "onData", {host_.Symbol("before")});
      std::vector<HostValue> args;
      if (kind != nullptr) args.push_back(kind->make());
      // A count of zero or less switches off the reference check below.
      const int32_t refsBefore = args.empty() ? 0 : host_.RefsOf(args[0]);

      Observed seen{kind, CallRaw(object, method.method, args, k == kinds.size() + 1), ""};
      if (!seen.call.resultUntouched && !seen.call.resultReleased) {
        seen.printedResult = host_.Print(seen.call.result);
      }
      method.check(object, seen);
      Discard(seen.call);

      // Only SetScriptObject keeps its argument, with exactly one reference.
      if (!args.empty() && refsBefore > 0) {
        const bool kept = std::string(method.method) == "SetScriptObject";
        // Compared while the object is still alive, since it is the object that holds the extra
        // reference.
        EXPECT_EQ(host_.RefsOf(args[0]), refsBefore + (kept ? 1 : 0));
      }
      host_.Release(object);
      for (HostValue arg : args) host_.Release(arg);
      // A fatal failure inside a helper returns only from that helper, so the loop has to end the
      // test itself.
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(BadMethodInput, UnsupportedSlotsAnswerAsTheyMustAndTouchNothing) {
  HostValue object = NewObject();
  IMoaMmXValue* value = host_.XValueOf(object);
  // A nonzero start value, set again before each slot that takes `out`, proves that the zero found
  // afterwards was written by that very call.
  uint32_t out = 77;
  EXPECT_EQ(value->Unsupported4(&out), kErrNotSupported);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(value->Unsupported5(1, 2), kErrNotSupported);
  out = 77;
  // Unlike the slots around it, this one answers 0, and it still has to write a zero.
  EXPECT_EQ(value->Unsupported6(3, &out), 0);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(value->Unsupported10(1, 2), kErrNotSupported);
  EXPECT_EQ(value->Unsupported12(1), kErrNotSupported);
  EXPECT_EQ(value->Unsupported15(1, 2), kErrNotSupported);
  out = 77;
  EXPECT_EQ(value->Unsupported18(&out), kErrNotSupported);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(value->Unsupported19(1), kErrNotSupported);
  EXPECT_EQ(value->Unsupported20(1), kErrNotSupported);
  EXPECT_EQ(value->AcceptData(nullptr), 0);

  for (const ArgumentKind& kind : EveryKind()) {
    SCOPED_TRACE(kind.name);
    // DeleteItem gets the array with an empty first entry, laid out like a method's arguments;
    // AppendItem gets a pointer to the value itself.
    HostValue items[2] = {kEmptyValue, kind.make()};
    EXPECT_EQ(value->DeleteItem(items), kErrNoSuchMethod);
    EXPECT_EQ(value->AppendItem(&items[1]), kErrNoSuchMethod);
    host_.Release(items[1]);
  }
  // UTF-8 is the code a new object starts with, so none of the calls above changed it.
  EXPECT_EQ(StoredDirectorCode(object), "UTF-8");
  host_.Release(object);
}

}  // namespace
}  // namespace reliability
}  // namespace zamu
