/*
 * Checks MoaUtils, the adapter that forwards operations to host services, against recording fakes.
 * AllCases holds a row per forwarded operation: how to call it, which source must be queried, and
 * which slot and words must then be logged. The parameterised tests run each row with services
 * that answer and with services that can't be had; the table and unattached tests reuse the rows.
 * Further fixtures cover attaching, reattaching and destruction. Where a test compares the
 * complete log, an extra call, a missing call or a changed order fails it.
 */
#include "host/moa_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_ids.h"
#include "tests/host/fake_services.h"

namespace zamu {
namespace testing_host {
namespace {

// The arguments every operation is called with; the fakes log their addresses as words.
struct Args {
  // Separate members have separate addresses, so two pointer arguments passed in the wrong order
  // change the logged words.
  HostValue value{{1, 2}};
  HostValue property{{3, 4}};
  HostValue element{{5, 6}};
  HostValue out{{0, 0}};
  HostSymbol symbolOut = 0;
  int32_t numberOut = 0;
  const char* textOut = nullptr;
  char text[8] = "text";
  HostValue handlerArgs[3] = {};
  // Raw bytes with the size and alignment of a pointer, standing where an object would be. No
  // object is constructed in them, so the pointer from xvalue() may be passed on and compared but
  // never called through.
  alignas(void*) char xvalueStorage[sizeof(void*)] = {};
  IMoaMmXValue* xvalue() { return reinterpret_cast<IMoaMmXValue*>(xvalueStorage); }
};

using Operation = std::function<MoaError(MoaUtils&, IMoaUnknown* object, Args&)>;

// One operation and what it must do to the log. The expected words come from a function because
// most of them are addresses inside an Args that doesn't exist yet when the row is built.
struct Case {
  std::string name;
  int tableSlot;        // the slot in the adapter's own table; -1 for operations outside it
  int actualSlot;       // where the compiler put it
  std::string source;   // who is queried: "callback", or "object" for service F
  std::string service;  // the fake whose slot is called
  int slot;
  Operation call;
  std::function<Words(Args&)> words;
};

// GoogleTest finds this overload by argument type and prints a case by its name; otherwise it
// would fall back to dumping the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Position of a virtual operation in its class's table (Itanium C++ ABI: a pointer to a virtual
// member holds one plus the byte offset of its table entry).
template <typename Member>
int TableSlotOf(Member member) {
  struct {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } raw;
  // Guards the copy below: with another layout of member pointers the build stops, where the copy
  // would yield meaningless numbers.
  static_assert(sizeof member == sizeof raw, "Itanium member pointers");
  std::memcpy(&raw, &member, sizeof raw);
  // A member that isn't virtual holds a plain function address, whose low bit is clear under this
  // ABI, so an operation that lost its virtual is reported as -1.
  if ((raw.pointer & 1) == 0) return -1;
  // With 8-byte pointers, entry 2 lies at byte offset 16 and is held as 17: (17 - 1) / 8 gives 2.
  return static_cast<int>((raw.pointer - 1) / sizeof(void*));
}

// Arguments count up from here, so each has its own value and a dropped, repeated or swapped one
// shows in the log.
constexpr MoaWord kFirstWord = 0x1100;

template <typename... Params, size_t... I>
MoaError CallWithWords(MoaUtils& utils, MoaError (MoaUtils::*op)(Params...),
                       std::index_sequence<I...>) {
  return (utils.*op)(static_cast<MoaWord>(kFirstWord + I)...);
}

// A slot that reaches one of the services A to G on the callback.
template <typename... Params>
Case Slot(int tableSlot, const char* name, MoaError (MoaUtils::*op)(Params...), const char* service,
          int slot) {
  // Must follow the same rule as CallWithWords, first word plus index, because this is the list
  // the log is compared with. The lambda below takes a copy, since the row outlives this function.
  Words words;
  for (size_t i = 0; i < sizeof...(Params); ++i) words.push_back(kFirstWord + i);
  return {name,
          tableSlot,
          TableSlotOf(op),
          "callback",
          service,
          slot,
          [op](MoaUtils& u, IMoaUnknown*, Args&) {
            return CallWithWords(u, op, std::index_sequence_for<Params...>{});
          },
          [words](Args&) { return words; }};
}

// A slot of service F, which is queried on the object given.
Case SlotF(int tableSlot, const char* name, MoaError (MoaUtils::*op)(IMoaUnknown*, MoaWord),
           int slot) {
  // The object serves only for the query and isn't passed on to the slot, so a single word is
  // expected although the operation takes two arguments.
  return {name,
          tableSlot,
          TableSlotOf(op),
          "object",
          "F",
          slot,
          [op](MoaUtils& u, IMoaUnknown* object, Args&) { return (u.*op)(object, kFirstWord); },
          [](Args&) { return Words{kFirstWord}; }};
}

// Makes a row for an operation whose place in the adapter's table isn't checked; the -1 makes the
// table test skip it. The source is always the callback.
Case Op(const char* name, const char* service, int slot, Operation call,
        std::function<Words(Args&)> words) {
  return {name, -1, -1, "callback", service, slot, std::move(call), std::move(words)};
}

std::vector<Case> AllCases() {
  using U = MoaUtils;
  // In a Slot row the first number is the position in the adapter's table and the last one the
  // slot of the service. The two don't run in step: position 33 reaches slot 17 of G, and position
  // 36 slot 4.
  return {
      Slot(1, "ServiceASlot3", &U::ServiceASlot3, "A", 3),
      Slot(2, "ServiceASlot5", &U::ServiceASlot5, "A", 5),
      Slot(3, "ServiceASlot6", &U::ServiceASlot6, "A", 6),
      Slot(4, "ServiceASlot7", &U::ServiceASlot7, "A", 7),
      Slot(5, "ServiceASlot8", &U::ServiceASlot8, "A", 8),
      Slot(6, "ServiceASlot9", &U::ServiceASlot9, "A", 9),
      Slot(7, "ServiceBSlot3", &U::ServiceBSlot3, "B", 3),
      Slot(8, "ServiceBSlot4", &U::ServiceBSlot4, "B", 4),
      Slot(9, "ServiceBSlot5", &U::ServiceBSlot5, "B", 5),
      Slot(10, "ServiceBSlot6", &U::ServiceBSlot6, "B", 6),
      Slot(11, "ServiceCSlot4", &U::ServiceCSlot4, "C", 4),
      Slot(12, "ServiceCSlot5", &U::ServiceCSlot5, "C", 5),
      Slot(13, "ServiceCSlot6", &U::ServiceCSlot6, "C", 6),
      Slot(14, "ServiceCSlot7", &U::ServiceCSlot7, "C", 7),
      Slot(15, "ServiceCSlot8", &U::ServiceCSlot8, "C", 8),
      Slot(16, "ServiceCSlot9", &U::ServiceCSlot9, "C", 9),
      Slot(17, "ServiceCSlot10", &U::ServiceCSlot10, "C", 10),
      Slot(18, "ServiceDSlot3", &U::ServiceDSlot3, "D", 3),
      Slot(19, "ServiceDSlot4", &U::ServiceDSlot4, "D", 4),
      Slot(20, "ServiceESlot3", &U::ServiceESlot3, "E", 3),
      Slot(21, "ServiceESlot4", &U::ServiceESlot4, "E", 4),
      Slot(22, "ServiceESlot5", &U::ServiceESlot5, "E", 5),
      Slot(23, "ServiceESlot6", &U::ServiceESlot6, "E", 6),
      Slot(24, "ServiceESlot7", &U::ServiceESlot7, "E", 7),
      Slot(25, "ServiceESlot8", &U::ServiceESlot8, "E", 8),
      Slot(26, "ServiceESlot9", &U::ServiceESlot9, "E", 9),
      Slot(27, "ServiceESlot12", &U::ServiceESlot12, "E", 12),
      SlotF(28, "ServiceFSlot3", &U::ServiceFSlot3, 3),
      SlotF(29, "ServiceFSlot4", &U::ServiceFSlot4, 4),
      SlotF(30, "ServiceFSlot5", &U::ServiceFSlot5, 5),
      SlotF(31, "ServiceFSlot6", &U::ServiceFSlot6, 6),
      Slot(32, "ServiceGSlot3", &U::ServiceGSlot3, "G", 3),
      Slot(33, "ServiceGSlot17", &U::ServiceGSlot17, "G", 17),
      Slot(34, "ServiceGSlot15", &U::ServiceGSlot15, "G", 15),
      Slot(35, "ServiceGSlot14", &U::ServiceGSlot14, "G", 14),
      Slot(36, "ServiceGSlot4", &U::ServiceGSlot4, "G", 4),
      Slot(37, "ServiceGSlot5", &U::ServiceGSlot5, "G", 5),
      Slot(38, "ServiceGSlot6", &U::ServiceGSlot6, "G", 6),
      Slot(39, "ServiceGSlot7", &U::ServiceGSlot7, "G", 7),
      Slot(40, "ServiceGSlot8", &U::ServiceGSlot8, "G", 8),
      Slot(41, "ServiceGSlot9", &U::ServiceGSlot9, "G", 9),
      Slot(42, "ServiceGSlot10", &U::ServiceGSlot10, "G", 10),
      Slot(43, "ServiceGSlot11", &U::ServiceGSlot11, "G", 11),
      Slot(44, "ServiceGSlot12", &U::ServiceGSlot12, "G", 12),
      Slot(45, "ServiceGSlot13", &U::ServiceGSlot13, "G", 13),
      Slot(46, "ServiceGSlot16", &U::ServiceGSlot16, "G", 16),
      Slot(47, "ServiceGSlot18", &U::ServiceGSlot18, "G", 18),
      Slot(48, "ServiceGSlot19", &U::ServiceGSlot19, "G", 19),
      Slot(49, "ServiceGSlot23", &U::ServiceGSlot23, "G", 23),
      Slot(50, "ServiceGSlot24", &U::ServiceGSlot24, "G", 24),
      Slot(51, "ServiceGSlot20", &U::ServiceGSlot20, "G", 20),
      Slot(52, "ServiceGSlot21", &U::ServiceGSlot21, "G", 21),
      Slot(53, "ServiceGSlot22", &U::ServiceGSlot22, "G", 22),

      Op(
          "StringToSymbol", "values", 3,
          [](U& u, IMoaUnknown*, Args& a) { return u.StringToSymbol(a.text, &a.symbolOut); },
          [](Args& a) {
            // Built from the same Args that the call received, so the addresses agree only if the
            // adapter passes the pointers on untouched.
            return Words{Word(a.text), Word(&a.symbolOut)};
          }),
      Op(
          "ValueType", "values", 5,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueType(&a.value, &a.numberOut); },
          [](Args& a) {
            return Words{Word(&a.value), Word(&a.numberOut)};
          }),
      Op(
          "ValueAddRef", "values", 6,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueAddRef(&a.value); },
          [](Args& a) { return Words{Word(&a.value)}; }),
      Op(
          "ValueRelease", "values", 7,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueRelease(&a.value); },
          [](Args& a) { return Words{Word(&a.value)}; }),
      Op(
          "ValueToSymbol", "values", 9,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueToSymbol(&a.value, &a.symbolOut); },
          [](Args& a) {
            return Words{Word(&a.value), Word(&a.symbolOut)};
          }),
      Op(
          "ValueStringLength", "values", 11,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueStringLength(&a.value, &a.numberOut); },
          [](Args& a) {
            return Words{Word(&a.value), Word(&a.numberOut)};
          }),
      Op(
          "ValueStringPtr", "values", 13,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueStringPtr(&a.value, &a.textOut); },
          [](Args& a) {
            return Words{Word(&a.value), Word(&a.textOut)};
          }),
      Op(
          "ValueReleaseStringPtr", "values", 14,
          [](U& u, IMoaUnknown*, Args& a) { return u.ValueReleaseStringPtr(&a.value); },
          [](Args& a) { return Words{Word(&a.value)}; }),
      Op(
          "IntegerToValue", "values", 17,
          [](U& u, IMoaUnknown*, Args& a) { return u.IntegerToValue(-2, &a.out); },
          [](Args& a) {
            // -2 is 0xFFFFFFFE as a 32-bit number, and the fake widens it with zeros. A negative
            // number is used so that a wrong widening would be visible.
            return Words{0xFFFFFFFEu, Word(&a.out)};
          }),
      Op(
          "SymbolToValue", "values", 18,
          [](U& u, IMoaUnknown*, Args& a) { return u.SymbolToValue(0x5151, &a.out); },
          [](Args& a) {
            return Words{0x5151, Word(&a.out)};
          }),
      Op(
          "FloatToValue", "values", 19,
          [](U& u, IMoaUnknown*, Args& a) { return u.FloatToValue(2.5, &a.out); },
          [](Args& a) {
            // 2.5 is exact in binary, 0x4004000000000000; harder bit patterns have a test of their
            // own below.
            return Words{Bits(2.5), Word(&a.out)};
          }),
      Op(
          "StringToValue", "values", 20,
          [](U& u, IMoaUnknown*, Args& a) { return u.StringToValue(a.text, &a.out); },
          [](Args& a) {
            return Words{Word(a.text), Word(&a.out)};
          }),
      Op(
          "CallScriptHandler", "calls", 5,
          [](U& u, IMoaUnknown*, Args& a) {
            return u.CallScriptHandler(0x77, 3, a.handlerArgs, &a.out);
          },
          [](Args& a) {
            // The symbol and the count are expected by value, the array and the result by address.
            // The count of 3 matches the length of handlerArgs.
            return Words{0x77, 3, Word(a.handlerArgs), Word(&a.out)};
          }),
      Op(
          "NewListValue", "lists", 3,
          [](U& u, IMoaUnknown*, Args& a) { return u.NewListValue(&a.out); },
          [](Args& a) { return Words{Word(&a.out)}; }),
      Op(
          "AppendValueToList", "lists", 4,
          [](U& u, IMoaUnknown*, Args& a) { return u.AppendValueToList(&a.value, &a.element); },
          [](Args& a) {
            return Words{Word(&a.value), Word(&a.element)};
          }),
      Op(
          "NewPropListValue", "lists", 8,
          [](U& u, IMoaUnknown*, Args& a) { return u.NewPropListValue(&a.out); },
          [](Args& a) { return Words{Word(&a.out)}; }),
      Op(
          "AppendValueToPropList", "lists", 9,
          [](U& u, IMoaUnknown*, Args& a) {
            return u.AppendValueToPropList(&a.value, &a.property, &a.element);
          },
          [](Args& a) {
            // The order is list, property, value; with three different addresses, exchanging the
            // last two would fail.
            return Words{Word(&a.value), Word(&a.property), Word(&a.element)};
          }),
      Op(
          "XValueToValue", "xvalues", 4,
          [](U& u, IMoaUnknown*, Args& a) { return u.XValueToValue(a.xvalue(), &a.out); },
          [](Args& a) {
            // Only the address is compared, as there is no object behind it.
            return Words{Word(a.xvalue()), Word(&a.out)};
          }),
  };
}

// Looks among the services only: the callback, the allocator and the outside object aren't in
// Services(), so their names give null. Callers assert on that before using the pointer.
Recorder* ServiceNamed(FakeHost& host, const std::string& name) {
  for (Recorder* service : host.Services()) {
    if (service->name() == name) return service;
  }
  return nullptr;
}

// An attached adapter over a fresh fake host.
class AdapterTest : public ::testing::Test {
 protected:
  // Attach logs an AddRef on the callback and one on the allocator. Clearing them lets a test
  // compare the log from its first own call, but the two counts stay at 2.
  AdapterTest() {
    utils_.Attach(&host_.callback, &host_.allocator);
    host_.log.Clear();
  }

  FakeHost host_;
  Args args_;
  MoaUtils utils_;  // declared last: destroyed before the fakes it references
};

class AdapterCaseTest : public AdapterTest, public ::testing::WithParamInterface<Case> {
 protected:
  FakeServiceSource<IMoaUnknown>* object() { return &host_.object; }
  // Sets both sources, so that a case needn't know whether its service is queried on the callback
  // or on the object.
  void SetQueryMode(QueryMode mode) {
    host_.callback.set_query_mode(mode);
    host_.object.set_query_mode(mode);
  }
};

TEST_P(AdapterCaseTest, CallsOneSlotAndReleasesTheServiceOnSuccessAndFailure) {
  const Case& c = GetParam();
  Recorder* service = ServiceNamed(host_, c.service);
  ASSERT_NE(service, nullptr);
  // One success and one failure: the service's answer must come back unchanged, and the failure
  // must not skip the release.
  for (MoaError answer : {0, static_cast<MoaError>(0x8004ABCDu)}) {
    SCOPED_TRACE(answer);
    host_.log.Clear();
    service->set_result(answer);
    EXPECT_EQ(c.call(utils_, object(), args_), answer);
    // Exactly three entries in this order: the query by id, the slot with its words, and the
    // release of the service.
    const std::vector<Call> expected = {{c.source, 0, {}, c.service},
                                        {c.service, c.slot, c.words(args_), ""},
                                        {c.service, 2, {}, ""}};
    EXPECT_EQ(host_.log.calls(), expected);
    // The count starts at 1, the query raises it to 2 and the release brings it back. A leak in
    // the first round would also spoil the second, as both use the same fake.
    EXPECT_EQ(service->references(), 1u);
  }
}

TEST_P(AdapterCaseTest, CallsNothingThroughAServiceThatCantBeHad) {
  const Case& c = GetParam();
  Recorder* service = ServiceNamed(host_, c.service);
  ASSERT_NE(service, nullptr);
  // The three ways to come away without a usable service. Success with null shows that the result
  // code isn't enough and the pointer must be checked; failure with a pointer shows the reverse.
  for (QueryMode mode :
       {QueryMode::kRefuse, QueryMode::kSucceedWithNull, QueryMode::kFailWithPointer}) {
    SCOPED_TRACE(static_cast<int>(mode));
    host_.log.Clear();
    SetQueryMode(mode);
    // The adapter answers with its own code, kErrNoInterface, and doesn't pass on the
    // kErrNoSuchInterface that a failing source returns.
    EXPECT_EQ(c.call(utils_, object(), args_), kErrNoInterface);
    std::vector<Call> expected = {{c.source, 0, {}, c.service}};
    // A pointer left by a failed query carries a reference: it is released, and only that.
    if (mode == QueryMode::kFailWithPointer) expected.push_back({c.service, 2, {}, ""});
    EXPECT_EQ(host_.log.calls(), expected);
    // After a failed query that left a pointer, the count went from 1 to 2 and back; in the other
    // two modes it never moved.
    EXPECT_EQ(service->references(), 1u);
  }
}

// The case name becomes part of the test name, so names in AllCases must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, AdapterCaseTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// The host calls the adapter's table by position, so every slot must sit where it belongs.
TEST(AdapterTableTest, HoldsEverySlotAtItsPosition) {
  // Position 0 has no row in AllCases, because this operation hands the service out and doesn't
  // call a slot on it.
  EXPECT_EQ(TableSlotOf(&MoaUtils::QueryHostInterface), 0);
  for (const Case& c : AllCases()) {
    if (c.tableSlot < 0) continue;
    // Moving, adding or removing a virtual operation in MoaUtils shifts those after it; each
    // shifted one is then reported by name.
    EXPECT_EQ(c.actualSlot, c.tableSlot) << c.name;
  }
}

TEST_F(AdapterTest, QueryHostInterfaceForwardsWithoutRelease) {
  void* out = nullptr;
  EXPECT_EQ(utils_.QueryHostInterface(&kIID_HostValueServices, &out), 0);
  // The expected pointer is the fake's interface base, since that is the type a caller converts
  // the void pointer back to.
  EXPECT_EQ(out, static_cast<HostValueServices*>(&host_.value));
  const std::vector<Call> expected = {{"callback", 0, {}, "values"}};
  EXPECT_EQ(host_.log.calls(), expected);
  EXPECT_EQ(host_.value.references(), 2u);  // the caller's reference
  // Gives back the caller's reference, which the adapter left in place. The log was compared
  // before this, as the release adds an entry to it.
  host_.value.Release();
}

TEST_F(AdapterTest, ServiceFIsNeverAskedOfTheCallback) {
  // A query on the callback for F would find nothing; the object given must be asked.
  EXPECT_EQ(utils_.ServiceFSlot3(nullptr, 1), kErrNoInterface);
  // With a null object the call ends before any query; falling back to the callback would leave an
  // entry here.
  EXPECT_TRUE(host_.log.calls().empty());
}

TEST_F(AdapterTest, FloatToValuePassesAllSixtyFourBits) {
  const uint64_t patterns[] = {
      0x3FF0000000000001u,  // 1 + 2^-52: lost in any narrowing
      0x8000000000000000u,  // -0.0
      0x0000000000000001u,  // smallest subnormal
      0x7FF8000000000123u,  // a quiet NaN with a payload
      0xC123456789ABCDEFu,
  };
  for (uint64_t bits : patterns) {
    SCOPED_TRACE(bits);
    double number;
    // Copies the bits without a conversion, so the number starts out with exactly the pattern
    // listed.
    std::memcpy(&number, &bits, sizeof number);
    host_.log.Clear();
    utils_.FloatToValue(number, &args_.out);
    ASSERT_EQ(host_.log.calls().size(), 3u);
    // Entry 1 is the slot call, between the query and the release. The comparison is on words,
    // since a NaN compared as a double would fail even when passed on correctly.
    EXPECT_EQ(host_.log.calls()[1].words, (Words{bits, Word(&args_.out)}));
  }
}

TEST_F(AdapterTest, CreateInstanceCallsTheCallbackDirectly) {
  // A failure other than kErrNoInterface, so the callback's own answer can be told from one the
  // adapter makes up.
  host_.callback.set_result(static_cast<MoaError>(0x80040005u));
  void* out = nullptr;
  EXPECT_EQ(utils_.CreateInstance(&kClassIdGuidValue, &kIID_IMoaMmXValue, &out),
            static_cast<MoaError>(0x80040005u));
  const std::vector<Call> expected = {
      {"callback", 3, {Word(&kClassIdGuidValue), Word(&kIID_IMoaMmXValue), Word(&out)}, ""}};
  EXPECT_EQ(host_.log.calls(), expected);  // no query, no release
  // One reference from the fake's construction and one from Attach; the direct call adds none.
  EXPECT_EQ(host_.callback.references(), 2u);
}

// Without Attach there is no callback to query, so each operation that needs one must fail by
// itself and leave the log empty.
TEST(AdapterUnattachedTest, AnswersNoInterfaceAndTouchesNothing) {
  FakeHost host;
  Args args;
  MoaUtils utils;
  for (const Case& c : AllCases()) {
    if (c.source == "object") continue;  // service F needs no callback
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(utils, &host.object, args), kErrNoInterface);
  }
  // Starts as a non-null pointer, so that finding null afterwards proves CreateInstance cleared
  // it.
  void* out = &args;
  EXPECT_EQ(utils.CreateInstance(&kClassIdGuidValue, &kIID_IMoaMmXValue, &out), kErrNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(utils.QueryHostInterface(&kIID_HostValueServices, &out), kErrNoInterface);
  EXPECT_TRUE(host.log.calls().empty());
}

// ---- Attach and destruction --------------------------------------------------------------------

class AdapterLifecycleTest : public ::testing::Test {
 protected:
  // Must come before the two fakes below, which take the address of its log when they are built.
  FakeHost host_;
  // Shares the host's log, so the order of calls across old and new interfaces can be compared. It
  // offers no services: a query on it is logged and finds nothing.
  FakeCallback otherCallback_{"callback2", &host_.log};
  FakeAllocator otherAllocator_{"allocator2", &host_.log};
};

TEST_F(AdapterLifecycleTest, AttachReferencesCallbackThenAllocator) {
  MoaUtils utils;
  utils.Attach(&host_.callback, &host_.allocator);
  // The order is part of the expectation: callback first, allocator second.
  const std::vector<Call> expected = {{"callback", 1, {}, ""}, {"allocator", 1, {}, ""}};
  EXPECT_EQ(host_.log.calls(), expected);
  EXPECT_EQ(host_.callback.references(), 2u);
  EXPECT_EQ(host_.allocator.references(), 2u);
}

TEST_F(AdapterLifecycleTest, ReattachReleasesEachOldOneBeforeReferencingItsSuccessor) {
  MoaUtils utils;
  utils.Attach(&host_.callback, &host_.allocator);
  host_.log.Clear();
  utils.Attach(&otherCallback_, &otherAllocator_);
  // Each pair is finished before the next begins: the old callback out and the new one in, then
  // the same for the allocator.
  const std::vector<Call> expected = {{"callback", 2, {}, ""},
                                      {"callback2", 1, {}, ""},
                                      {"allocator", 2, {}, ""},
                                      {"allocator2", 1, {}, ""}};
  EXPECT_EQ(host_.log.calls(), expected);
  // Back from 2 to the 1 the fake started with, so the adapter holds nothing of the old callback.
  EXPECT_EQ(host_.callback.references(), 1u);
  EXPECT_EQ(host_.allocator.references(), 1u);

  // Queries now go to the new callback.
  host_.log.Clear();
  HostSymbol symbol = 0;
  // The operation itself fails, because the second callback has no value services; what counts is
  // where the query went.
  utils.StringToSymbol("x", &symbol);
  ASSERT_FALSE(host_.log.calls().empty());
  EXPECT_EQ(host_.log.calls()[0].target, "callback2");
}

TEST_F(AdapterLifecycleTest, ReattachingTheSameInterfacesKeepsThemAlive) {
  // The adapter holds the only references: a release before the new reference would end them.
  host_.callback.set_references(0);
  // The fakes start at 1, a reference that would hide the problem. From 0, the first Attach makes
  // the adapter's reference the only one.
  host_.allocator.set_references(0);
  MoaUtils utils;
  utils.Attach(&host_.callback, &host_.allocator);
  utils.Attach(&host_.callback, &host_.allocator);
  EXPECT_EQ(host_.callback.references(), 1u);
  EXPECT_EQ(host_.allocator.references(), 1u);
  // The counts above can't show a dip, since 1, 0, 1 also ends at 1. The flag stays set once a
  // release has reached zero.
  EXPECT_FALSE(host_.callback.reachedZero());
  EXPECT_FALSE(host_.allocator.reachedZero());
}

TEST_F(AdapterLifecycleTest, DestroyingAnUnattachedAdapterReleasesNothing) {
  { MoaUtils utils; }
  // The inner braces end the adapter's life before this line, so a release from its destructor
  // would already be in the log.
  EXPECT_TRUE(host_.log.calls().empty());
}

TEST_F(AdapterLifecycleTest, DestructionReleasesAllocatorThenCallbackOnce) {
  {
    MoaUtils utils;
    utils.Attach(&host_.callback, &host_.allocator);
    // Drops the entries made by Attach, leaving only what the destructor does at the closing
    // brace.
    host_.log.Clear();
  }
  // The reverse of the order in Attach. Two entries in all mean that each interface is released
  // once.
  const std::vector<Call> expected = {{"allocator", 2, {}, ""}, {"callback", 2, {}, ""}};
  EXPECT_EQ(host_.log.calls(), expected);
  // Down from 2 to 1: the adapter gave up its own reference and no other.
  EXPECT_EQ(host_.callback.references(), 1u);
  EXPECT_EQ(host_.allocator.references(), 1u);
}

}  // namespace
}  // namespace testing_host
}  // namespace zamu
