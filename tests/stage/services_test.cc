// The host callback's services: hand-out and reference counts, services A to G, and script
// handler calls.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/moa_ids.h"
#include "stage/call_services.h"
#include "stage/host.h"
#include "tests/stage/stage_test_util.h"

namespace zamu {
namespace stage {
namespace {

// Tests the services that the host callback hands out by interface ID. A test queries for a
// service, calls it, and then reads what the host noted: Stats for queries and references,
// SlotCalls for numbered slots, ScriptCalls for handler runs and FaultCount for misuse. A
// successful query on the host's own services gives one reference, which must be released by hand
// or by a Ref. The later tests call script handlers through HostCallServices and check lookup,
// ownership, the limited log and handlers that nest calls or release their own script.
const MoaID kEveryService[] = {
    kIID_HostValueServices,
    kIID_HostListServices,
    kIID_HostCallServices,
    kIID_HostXValueServices,
    kIID_HostNotificationService,
    kIID_HostServiceA,
    kIID_HostServiceB,
    kIID_HostServiceC,
    kIID_HostServiceD,
    kIID_HostServiceE,
    kIID_HostServiceF,
    kIID_HostServiceG,
};

TEST(ServicesTest, TheCallbackHandsOutEveryServiceAndCountsItsReferences) {
  Host host;
  for (const MoaID& id : kEveryService) {
    // Shows in a failure message which ID of the array was being tried.
    SCOPED_TRACE(id.data1);
    void* service = nullptr;
    ASSERT_EQ(host.callback()->QueryInterface(&id, &service), 0);
    ASSERT_NE(service, nullptr);
    auto* unknown = static_cast<IMoaUnknown*>(service);
    // The query already gave one reference, so this makes two held from a single query.
    unknown->AddRef();
    EXPECT_EQ(host.Stats(id).queries, 1u);
    EXPECT_EQ(host.Stats(id).held, 2);
    unknown->Release();
    // Back to zero with two releases noted. Reaching zero is no fault; only a release beyond it
    // is.
    unknown->Release();
    EXPECT_EQ(host.Stats(id).held, 0);
    EXPECT_EQ(host.Stats(id).releases, 2u);
  }
  EXPECT_EQ(host.FaultCount(), 0u);
}

// A forwarded query reaches the given services untouched and uncounted; null restores the
// host's own.
TEST(ServicesTest, ForwardedQueriesGoElsewhereUntilTheForwardIsCleared) {
  struct Elsewhere : IMoaUnknown {
    MoaError ZAMU_CALL QueryInterface(const MoaID*, void** out) override {
      ++queries;
      *out = this;
      return 0;
    }
    // A fixed answer, since this object lives on the stack and must not be ended by a count.
    uint32_t ZAMU_CALL AddRef() override { return 1; }
    uint32_t ZAMU_CALL Release() override { return 1; }
    int queries = 0;
  } elsewhere;
  Host host;
  void* out = nullptr;
  host.ForwardServiceQueries(&elsewhere);
  ASSERT_EQ(0, host.callback()->QueryInterface(&kIID_HostValueServices, &out));
  EXPECT_EQ(&elsewhere, out);
  EXPECT_EQ(1, elsewhere.queries);
  // The host did not count the query, so Stats tells nothing about services that came from
  // elsewhere.
  EXPECT_EQ(0u, host.Stats(kIID_HostValueServices).queries);

  host.ForwardServiceQueries(nullptr);
  ASSERT_EQ(0, host.callback()->QueryInterface(&kIID_HostValueServices, &out));
  EXPECT_NE(&elsewhere, out);
  EXPECT_EQ(1u, host.Stats(kIID_HostValueServices).queries);
  // This pointer is the host's own service, so its reference has to be returned. The forwarded one
  // needed no release because its count is fixed.
  static_cast<IMoaUnknown*>(out)->Release();
  EXPECT_EQ(0u, host.FaultCount());
}

TEST(ServicesTest, RefusalsLeaveTheOutPointerNull) {
  Host host;
  const MoaID unknownId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Starts non-null, so the refusal has to clear it.
  void* service = &host;
  EXPECT_EQ(host.callback()->QueryInterface(&unknownId, &service), kErrNoInterface);
  EXPECT_EQ(service, nullptr);

  host.SetServiceAvailable(kIID_HostListServices, false);
  service = &host;
  // A service switched off is refused with the same code as an unknown ID, and the failed query
  // leaves no reference held.
  EXPECT_EQ(host.callback()->QueryInterface(&kIID_HostListServices, &service), kErrNoInterface);
  EXPECT_EQ(service, nullptr);
  EXPECT_EQ(host.Stats(kIID_HostListServices).held, 0);
  host.SetServiceAvailable(kIID_HostListServices, true);
  // The temporary Ref gives its reference back at the end of the statement.
  EXPECT_TRUE(ServiceOf<HostListServices>(host, kIID_HostListServices));
}

TEST(ServicesTest, AServiceReleasedTooOftenIsAFault) {
  Host host;
  Ref<HostValueServices> values = ServiceOf<HostValueServices>(host, kIID_HostValueServices);
  // The count goes from 1 to 0, which is still allowed even though the Ref believes it owns a
  // reference.
  values->Release();  // gives back the query's reference early
  EXPECT_EQ(host.FaultCount(), 0u);
  // Nothing is held any more, so this is the release that counts as the fault.
  values->Release();
  EXPECT_EQ(host.FaultCount(), 1u);
  // Without this the Ref's destructor would release a third time.
  values.Detach();
}

TEST(ServicesTest, EveryServiceReachesTheOthers) {
  Host host;
  Ref<HostServiceF> f = ServiceOf<HostServiceF>(host, kIID_HostServiceF);
  // The query goes to service F and not to the callback, and it is still counted under the ID
  // asked for.
  Ref<HostCallServices> calls = QueryRef<HostCallServices>(f.get(), kIID_HostCallServices);
  EXPECT_TRUE(calls);
  EXPECT_EQ(host.Stats(kIID_HostCallServices).queries, 1u);
}

// One call to a numbered slot, with the service letter, slot number and argument words that the
// host must have noted for it.
struct SlotCase {
  const char* name;
  MoaID service;
  // Gets the service that was queried by the ID above, so that ID and the type the function casts
  // to must agree.
  std::function<MoaError(IMoaUnknown*)> call;
  char letter;
  int slot;
  std::vector<MoaWord> words;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotServicesTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotServicesTest, RecordsTheCallAndAnswersZero) {
  Host host;
  void* service = nullptr;
  ASSERT_EQ(host.callback()->QueryInterface(&GetParam().service, &service), 0);
  EXPECT_EQ(GetParam().call(static_cast<IMoaUnknown*>(service)), 0);
  // Released before the log is read: the record belongs to the host and does not depend on the
  // reference.
  static_cast<IMoaUnknown*>(service)->Release();
  std::vector<SlotCall> calls = host.SlotCalls();
  // Exactly one entry, so the query and the release are not logged as slot calls.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].service, GetParam().letter);
  EXPECT_EQ(calls[0].slot, GetParam().slot);
  EXPECT_EQ(calls[0].words, GetParam().words);
}

// An unchecked downcast. It is right only when the pointer came from a query for the ID that
// belongs to S.
template <typename S>
S* As(IMoaUnknown* unknown) {
  return static_cast<S*>(unknown);
}

// The cases run from no argument to six and use different small numbers, so a lost, swapped or
// extra word shows up in the comparison.
INSTANTIATE_TEST_SUITE_P(
    Slots, SlotServicesTest,
    ::testing::Values(SlotCase{"A4",
                               kIID_HostServiceA,
                               [](IMoaUnknown* s) { return As<HostServiceA>(s)->Slot4(); },
                               'A',
                               4,
                               {}},
                      SlotCase{"A5",
                               kIID_HostServiceA,
                               [](IMoaUnknown* s) {
                                 return As<HostServiceA>(s)->Slot5(1, 2, 3, 4, 5, 6);
                               },
                               'A',
                               5,
                               {1, 2, 3, 4, 5, 6}},
                      SlotCase{"B6",
                               kIID_HostServiceB,
                               [](IMoaUnknown* s) { return As<HostServiceB>(s)->Slot6(7, 8); },
                               'B',
                               6,
                               {7, 8}},
                      SlotCase{"C10",
                               kIID_HostServiceC,
                               [](IMoaUnknown* s) { return As<HostServiceC>(s)->Slot10(9, 10); },
                               'C',
                               10,
                               {9, 10}},
                      SlotCase{"D3",
                               kIID_HostServiceD,
                               [](IMoaUnknown* s) { return As<HostServiceD>(s)->Slot3(1, 2); },
                               'D',
                               3,
                               {1, 2}},
                      SlotCase{"E12",
                               kIID_HostServiceE,
                               [](IMoaUnknown* s) { return As<HostServiceE>(s)->Slot12(5); },
                               'E',
                               12,
                               {5}},
                      SlotCase{"F6",
                               kIID_HostServiceF,
                               [](IMoaUnknown* s) { return As<HostServiceF>(s)->Slot6(3); },
                               'F',
                               6,
                               {3}},
                      SlotCase{"G17",
                               kIID_HostServiceG,
                               [](IMoaUnknown* s) {
                                 // The last word has every bit set, which shows that a word is
                                 // recorded at full width and not cut down to a smaller integer.
                                 return As<HostServiceG>(s)->Slot17(1, 2, 3, 4, 5, ~MoaWord{0});
                               },
                               'G',
                               17,
                               {1, 2, 3, 4, 5, ~MoaWord{0}}},
                      SlotCase{"G24",
                               kIID_HostServiceG,
                               [](IMoaUnknown* s) { return As<HostServiceG>(s)->Slot24(6, 7); },
                               'G',
                               24,
                               {6, 7}}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

class ScriptCallTest : public ::testing::Test {
 protected:
  Host host_;
  // Needs host_, so it is declared after it and released before it.
  Ref<HostCallServices> calls_ = ServiceOf<HostCallServices>(host_, kIID_HostCallServices);
};

TEST_F(ScriptCallTest, RunsTheHandlerOfTheFirstArgumentFoundWithoutRegardToCase) {
  std::vector<std::string> seen;
  // The handler receives the script itself as its first argument, which is why a[0] prints as the
  // script and the property list is a[1].
  HostValue script = host_.Script("Receiver", {{"onEvent", [&](const std::vector<HostValue>& a) {
                                                  seen.push_back(host_.Print(a[0]));
                                                  seen.push_back(host_.Print(a[1]));
                                                  return host_.Integer(42);
                                                }}});
  HostValue args[2] = {script, host_.PropList({{host_.Symbol("CMD"), host_.Integer(0)}})};
  HostValue result = kEmptyValue;
  // The handler is looked up in args[0]. "ONEVENT" finds "onEvent", and the log below shows the
  // name as defined.
  ASSERT_EQ(calls_->CallScriptHandler(host_.Intern("ONEVENT"), 2, args, &result), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"(script \"Receiver\")", "[#CMD: 0]"}));
  EXPECT_EQ(host_.IntegerOf(result), 42);

  std::vector<ScriptCall> log = host_.ScriptCalls();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].handlerName, "onEvent");
  EXPECT_EQ(log[0].argCount, 2);
  EXPECT_EQ(log[0].answer, 0);
  // The service only borrows its arguments, unlike Host::CallMethod, so the caller releases them.
  // args[0] is the same handle as `script` and must not be released twice.
  for (HostValue v : {script, args[1], result}) host_.Release(v);
  EXPECT_EQ(host_.LiveValues(), 0u);
}

TEST_F(ScriptCallTest, AnswersAFailureWhenThereIsNoHandlerToRun) {
  HostValue script = host_.Script("Receiver");
  HostValue number = host_.Integer(1);
  HostValue result = kEmptyValue;
  HostValue onlyScript[1] = {script};
  // The first argument is a script but has no such handler, so the name is what fails.
  EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("missing"), 1, onlyScript, &result),
            kErrNoSuchMethod);
  // The script place holds a void value. This fails as the wrong kind, although a live number
  // follows it.
  HostValue notAScript[2] = {kEmptyValue, number};
  EXPECT_EQ(calls_->CallScriptHandler(0, 2, notAScript, &result), kErrWrongKind);
  EXPECT_EQ(result.word[0], 0u);
  std::vector<ScriptCall> log = host_.ScriptCalls();
  // Calls that ran no handler are logged as well, with their failure as the answer. Handler 0 has
  // no name and is logged with an empty one.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].handler, 0u);
  EXPECT_EQ(log[1].handlerName, "");
  EXPECT_EQ(log[1].answer, kErrWrongKind);
  host_.Release(script);
  host_.Release(number);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(ScriptCallTest, TheLogKeepsOnlyTheLatestCallsButCountsThemAll) {
  // A long-running host delivers millions of events; the log must not grow with them.
  HostValue script = host_.Script("Receiver");
  HostValue args[1] = {script};
  HostValue result = kEmptyValue;
  int depth = 0;
  host_.SetHandler(script, "onEvent", [&](const std::vector<HostValue>&) { return kEmptyValue; });
  // A call that nests enough calls to push itself out of the log while it runs.
  host_.SetHandler(script, "onBurst", [&](const std::vector<HostValue>&) {
    // Only the first run nests, and the nested calls go to onEvent, so the burst cannot start
    // itself again.
    if (++depth == 1) {
      // As many inner calls as the log has places, just enough to push out the entry of the outer
      // call.
      for (size_t i = 0; i < CallServices::kLoggedCalls; ++i) {
        EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("onEvent"), 1, args, &result), 0);
      }
    }
    return kEmptyValue;
  });
  const size_t total = 3 * CallServices::kLoggedCalls;
  // Makes total - 1 calls; the failing one after the loop brings the count to total.
  for (size_t i = 0; i + 1 < total; ++i) {
    EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("onEvent"), 1, args, &result), 0);
  }
  EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("missing"), 1, args, &result), kErrNoSuchMethod);
  std::vector<ScriptCall> log = host_.ScriptCalls();
  // With N places, 3N calls leave the newest N in the log while the counter says 3N. The oldest
  // kept is at the front and the newest at the back.
  ASSERT_EQ(log.size(), CallServices::kLoggedCalls);
  EXPECT_EQ(host_.ScriptCallCount(), total);
  EXPECT_EQ(log.back().handlerName, "missing");
  EXPECT_EQ(log.back().answer, kErrNoSuchMethod);
  EXPECT_EQ(log.front().handlerName, "onEvent");

  EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("onBurst"), 1, args, &result), 0);
  log = host_.ScriptCalls();
  // The burst adds its own call and N inner ones: 3N + 1 + N. The outer call ends when its log
  // entry is already gone, so it cannot rely on that entry when it returns.
  EXPECT_EQ(host_.ScriptCallCount(), total + 1 + CallServices::kLoggedCalls);
  EXPECT_EQ(log.front().handlerName, "onEvent");  // the burst's own entry was pushed out
  host_.Release(script);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

TEST_F(ScriptCallTest, AHandlerMayDropItsScriptWhileItRuns) {
  HostValue script = host_.Script("Receiver");
  int runs = 0;
  host_.SetHandler(script, "onEvent", [&](const std::vector<HostValue>& args) {
    // Gives up the test's only reference while the handler's own script is running. The host has
    // to keep the script and its function alive until the call returns.
    host_.Release(args[0]);
    ++runs;
    return kEmptyValue;
  });
  HostValue args[1] = {script};
  HostValue result = kEmptyValue;
  EXPECT_EQ(calls_->CallScriptHandler(host_.Intern("onEvent"), 1, args, &result), 0);
  EXPECT_EQ(runs, 1);
  // No release follows the call, because the handler used up the reference. A count of zero shows
  // that the host also dropped whatever it held during the call.
  EXPECT_EQ(host_.LiveValues(), 0u);
  EXPECT_EQ(host_.FaultCount(), 0u);
}

}  // namespace
}  // namespace stage
}  // namespace zamu
