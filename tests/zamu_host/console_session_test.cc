// The console session against the stand-in host alone (no xtra): literals and variables,
// reference keeping, the printer script object, idle and run, and how failures are reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/moa_ids.h"
#include "host/moa_interfaces.h"
#include "stage/ref.h"
#include "tools/zamu-host/console_sandbox.h"

namespace zamu {
namespace console {
namespace {

// Runs statements in a ConsoleSandbox and checks what they print, what they report and which host
// values they leave behind. Run executes one statement and tells whether it succeeded; TakeOutput
// and TakeErrors return the text gathered since they were last called. Variables and the printer
// hold references for as long as the session lasts, so the checks for zero live values come after
// EndSession. The printer is also called directly through the host's call services, as a module
// would do it.
struct PutCase {
  const char* statement;
  const char* printed;
};

class PutPrints : public ::testing::TestWithParam<PutCase> {};

// Besides the printed text this checks the references: the value made for the statement must be
// gone once the session has ended, with no fault counted by the host.
TEST_P(PutPrints, InMessageWindowNotation) {
  ConsoleSandbox box;
  ASSERT_TRUE(box.Run(GetParam().statement)) << box.TakeErrors();
  EXPECT_EQ(box.TakeOutput(), std::string(GetParam().printed) + "\n");
  EXPECT_EQ(box.TakeErrors(), "");
  box.EndSession();
  EXPECT_EQ(box.host().LiveValues(), 0u);
  EXPECT_EQ(box.host().FaultCount(), 0u);
}

// Floats print with four decimals, and strings keep their quotes inside lists as well. Void prints
// as <Void>, unlike the word that was typed.
INSTANTIATE_TEST_SUITE_P(
    Console, PutPrints,
    ::testing::Values(PutCase{"put 42", "-- 42"}, PutCase{"put -2147483648", "-- -2147483648"},
                      PutCase{"put 0.5", "-- 0.5000"}, PutCase{"put -1.25", "-- -1.2500"},
                      PutCase{"put \"text\"", "-- \"text\""}, PutCase{"put #onData", "-- #onData"},
                      PutCase{"put void", "-- <Void>"}, PutCase{"put []", "-- []"},
                      PutCase{"put [:]", "-- [:]"},
                      PutCase{"put [1, \"a\", #b]", "-- [1, \"a\", #b]"},
                      PutCase{"put [#CMD: 3, #CID: 1, #VEV: []]",
                              "-- [#CMD: 3, #CID: 1, #VEV: []]"},
                      PutCase{"put [[1, [2]], [#k: [:]]]", "-- [[1, [2]], [#k: [:]]]"},
                      PutCase{"put printer", "-- (script \"printer\")"}));

TEST(ConsoleSession, VariablesHoldOneReferenceEachAndIgnoreCase) {
  ConsoleSandbox box;
  // The printer is already alive before the first statement, so later counts are taken relative to
  // this.
  const size_t printerOnly = box.host().LiveValues();
  ASSERT_TRUE(box.Run("a = [1, 2]"));
  ASSERT_TRUE(box.Run("b = A"));
  ASSERT_TRUE(box.Run("put B"));
  EXPECT_EQ(box.TakeOutput(), "-- [1, 2]\n");
  // The list, 1 and 2 make three values. Assigning A to b adds a reference and no copy, and
  // printing leaves nothing behind.
  EXPECT_EQ(box.host().LiveValues(), printerOnly + 3);  // the list and its elements, shared
  ASSERT_TRUE(box.Run("a = void"));
  ASSERT_TRUE(box.Run("put a"));
  ASSERT_TRUE(box.Run("put b"));
  EXPECT_EQ(box.TakeOutput(), "-- <Void>\n-- [1, 2]\n");
  // Drops the last reference to the list, which frees its two elements with it; only the 7
  // remains, since the void in a does not count as a live value.
  ASSERT_TRUE(box.Run("b = 7"));
  EXPECT_EQ(box.host().LiveValues(), printerOnly + 1);
  box.EndSession();
  EXPECT_EQ(box.host().LiveValues(), 0u);
  EXPECT_EQ(box.host().FaultCount(), 0u);
}

// Calls a handler of a script object as the module does, through the host's call services.
MoaError CallHandler(stage::Host& host, HostValue script, const std::string& handler,
                     std::vector<HostValue> args) {
  stage::Ref<HostCallServices> calls =
      stage::QueryRef<HostCallServices>(host.callback(), kIID_HostCallServices);
  // The script object goes first and is included in the count passed with the call; the handler's
  // own arguments follow it.
  std::vector<HostValue> all = {script};
  all.insert(all.end(), args.begin(), args.end());
  HostValue result = kEmptyValue;
  MoaError code = calls->CallScriptHandler(host.Intern(handler), static_cast<int32_t>(all.size()),
                                           all.data(), &result);
  host.Release(result);
  // Gives up the caller's references, so that arguments can be created right in the call. The
  // script is not released: it stays with whoever holds it.
  for (HostValue arg : args) host.Release(arg);
  return code;
}

TEST(ConsolePrinter, AnswersEverySymbolAStatementMadeAndPrintsTheArgumentsAfterTheFirst) {
  ConsoleSandbox box;
  // A symbol in any statement makes its name a handler of the printer; nothing else has to be set
  // up.
  ASSERT_TRUE(box.Run("h = #onEvent"));
  stage::Host& host = box.host();
  HostValue printer = box.session().environment().printer();

  // Found although it is called in lower case, and printed as the statement spelled it, onEvent.
  EXPECT_EQ(CallHandler(host, printer, "onevent",
                        {host.PropList({{host.Symbol("CMD"), host.Integer(0)},
                                        {host.Symbol("CID"), host.Integer(1)}})}),
            0);
  EXPECT_EQ(CallHandler(host, printer, "onEvent", {host.Integer(1), host.String("two")}), 0);
  EXPECT_EQ(CallHandler(host, printer, "onEvent", {}), 0);
  EXPECT_EQ(box.TakeOutput(),
            "-- onEvent: [#CMD: 0, #CID: 1]\n"
            "-- onEvent: 1, \"two\"\n"
            "-- onEvent:\n");

  // A handler no statement named is not the printer's.
  EXPECT_EQ(CallHandler(host, printer, "neverNamed", {host.Integer(1)}), kErrNoSuchMethod);
  EXPECT_EQ(box.TakeOutput(), "");

  // After the session the printer stays quiet, even if something still holds it.
  host.AddRef(printer);
  box.EndSession();
  // Still succeeds, so a late call is no error to the caller, but nothing is written any more.
  EXPECT_EQ(CallHandler(host, printer, "onEvent", {host.Integer(1)}), 0);
  EXPECT_EQ(box.TakeOutput(), "");
  // Gives back the reference taken before EndSession. It is the last one, so the count below can
  // reach zero.
  host.Release(printer);
  EXPECT_EQ(host.LiveValues(), 0u);
}

// The counter adds up over statements: 1 + 5 = 6, then half a second at 1000 a second adds 500,
// which makes 506.
TEST(ConsoleSession, IdleAndRunCountTheNotificationsTheySend) {
  ConsoleSandbox box;
  ASSERT_TRUE(box.Run("idle"));
  ASSERT_TRUE(box.Run("idle 5"));
  EXPECT_EQ(box.session().idle_sent(), 6u);
  ASSERT_TRUE(box.Run("run 0.5"));  // the sandbox's clock: 1000 a second, without waiting
  EXPECT_EQ(box.session().idle_sent(), 506u);
  EXPECT_EQ(box.TakeOutput(), "");
}

struct FailureCase {
  const char* statement;
  int column;
  const char* message;
};

class FailsToRun : public ::testing::TestWithParam<FailureCase> {};

// The assignment counts as statement 1, so the failing one is reported as statement 2. It also
// leaves a variable whose value shows afterwards that the failure did not disturb the session.
TEST_P(FailsToRun, ReportsWhereAndWhyAndGoesOn) {
  ConsoleSandbox box;
  ASSERT_TRUE(box.Run("n = 5"));
  EXPECT_FALSE(box.Run(GetParam().statement));
  std::string errors = box.TakeErrors();
  std::string where = "statement:2:" + std::to_string(GetParam().column) + ": error: ";
  EXPECT_EQ(errors.rfind(where, 0), 0u) << errors;
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  // The statement, and a caret under the column.
  std::string caret = "    " + std::string(GetParam().column - 1, ' ') + "^\n";
  EXPECT_NE(errors.find("\n    " + std::string(GetParam().statement) + "\n" + caret),
            std::string::npos)
      << errors;
  EXPECT_EQ(box.TakeOutput(), "");

  ASSERT_TRUE(box.Run("put n"));  // the session goes on
  EXPECT_EQ(box.TakeOutput(), "-- 5\n");
  box.EndSession();
  // Holds for statements that fail halfway too: in "put [1, nothing]" the 1 may already exist when
  // the name is not found, and must not be left behind.
  EXPECT_EQ(box.host().LiveValues(), 0u);
}

// Lexer, parser and run-time failures are reported in one format. For a member the column is that
// of its name, not of the dot: in "put [1,2].x" the x is at 11.
INSTANTIATE_TEST_SUITE_P(
    Console, FailsToRun,
    ::testing::Values(
        FailureCase{"put nothing", 5, "no variable named 'nothing'"},
        FailureCase{"put [1, nothing]", 9, "no variable named 'nothing'"},
        FailureCase{"v = new()", 5, "new() needs a loaded xtra"},
        FailureCase{"put n.DirectorCode", 7,
                    "'.DirectorCode' needs an object made with new(), not 5"},
        FailureCase{"n.OnData = #x", 3, "'.OnData' needs an object made with new(), not 5"},
        FailureCase{"put printer.Open(\"x\")", 13, "needs an object made with new(), not (script"},
        FailureCase{"put [1,2].x", 11, "not [1, 2]"},
        FailureCase{"printer = 1", 1, "'printer' is built in and can't be assigned"},
        FailureCase{"put 1 +", 7, "unexpected character '+'"},
        FailureCase{"put \"open", 5, "string is not closed"}));

// The tab is echoed as a single space. Copied as it is, it would take up several columns on a
// terminal and push the text away from the caret, which counts it as one.
TEST(ConsoleSession, ATabInTheStatementKeepsTheCaretUnderTheColumn) {
  ConsoleSandbox box;
  EXPECT_FALSE(box.Run("\tput x"));
  EXPECT_EQ(box.TakeErrors(),
            "statement:1:6: error: no variable named 'x' (assign one first: x = ...)\n"
            "     put x\n"
            "         ^\n");
}

TEST(ConsoleSession, BuiltInNamesAreMadeOnEachUseAndCanFail) {
  ConsoleSandbox box;
  int made = 0;
  // The function runs at each use of the name and not once when it is defined, so the counter
  // gives port 4000 to the first statement and 4001 to the second. The new value passes to the
  // session, which has to release it.
  box.session().environment().DefineName(
      "tracker", [&made](stage::Host& host, HostValue* value, std::string*) {
        *value = host.String("127.0.0.1:" + std::to_string(4000 + made++));
        return true;
      });
  // Returning false makes the statement fail, with the text set here as the reason at the end of
  // the message.
  box.session().environment().DefineName("broken",
                                         [](stage::Host&, HostValue*, std::string* error) {
                                           *error = "it did not start";
                                           return false;
                                         });
  ASSERT_TRUE(box.Run("put TRACKER"));
  ASSERT_TRUE(box.Run("put [tracker]"));
  EXPECT_EQ(box.TakeOutput(), "-- \"127.0.0.1:4000\"\n-- [\"127.0.0.1:4001\"]\n");
  // Refused like an assignment to printer: a variable of that name would compete with the built-in
  // one.
  EXPECT_FALSE(box.Run("tracker = 1"));
  EXPECT_NE(box.TakeErrors().find("'tracker' is built in"), std::string::npos);
  EXPECT_FALSE(box.Run("put broken"));
  EXPECT_NE(box.TakeErrors().find("'broken' is not available: it did not start"),
            std::string::npos);
  box.EndSession();
  EXPECT_EQ(box.host().LiveValues(), 0u);
}

}  // namespace
}  // namespace console
}  // namespace zamu
