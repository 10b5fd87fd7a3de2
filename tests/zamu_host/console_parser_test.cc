// The console language's lexer and parser: what each statement form parses to, and where and
// why malformed statements are refused.
#include <gtest/gtest.h>

#include <string>

#include "tools/zamu-host/console_lexer.h"
#include "tools/zamu-host/console_parser.h"

namespace zamu {
namespace console {
namespace {

// A compact rendering of a parse, so a table can say what each statement should become.
std::string Render(const Expr& e);

// A property list keeps its names and values in one flat run, so an odd index is a value and
// follows its name with a colon. For [#key: 1, #k2: [2]] the items are #key, 1, #k2 and [2],
// joined by ": ", ", " and ": ". Lists and call arguments use the separator throughout.
std::string RenderItems(const Expr& e, const char* separator) {
  std::string text;
  for (size_t i = 0; i < e.items.size(); ++i) {
    if (i > 0) text += (e.kind == Expr::Kind::kPropList && i % 2 == 1) ? ": " : separator;
    text += Render(*e.items[i]);
  }
  return text;
}

// Calls itself for targets and, through RenderItems, for elements. A target is put in parentheses
// so that the grouping shows: v.ConnectionList.x must become ((var v).ConnectionList).x, read from
// left to right.
std::string Render(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::kInteger:
      return "int " + std::to_string(e.integer);
    case Expr::Kind::kFloat:
      // std::to_string writes six decimals, which is why the tables expect 0.500000 for 0.5.
      return "float " + std::to_string(e.number);
    case Expr::Kind::kString:
      return "str '" + e.text + "'";
    case Expr::Kind::kSymbol:
      return "#" + e.text;
    case Expr::Kind::kVoid:
      return "void";
    case Expr::Kind::kList:
      return "[" + RenderItems(e, ", ") + "]";
    case Expr::Kind::kPropList:
      // The colon keeps an empty property list apart from an empty list, which renders as [].
      return "[" + (e.items.empty() ? ":" : RenderItems(e, ", ")) + "]";
    case Expr::Kind::kVariable:
      return "var " + e.text;
    case Expr::Kind::kNew:
      return "new";
    case Expr::Kind::kProperty:
      return "(" + Render(*e.target) + ")." + e.text;
    case Expr::Kind::kMethodCall:
      return "(" + Render(*e.target) + ")." + e.text + "(" + RenderItems(e, ", ") + ")";
  }
  // Reached only by a kind the switch does not handle. With no default label, a compiler that
  // warns about unhandled enum values can point out a newly added kind.
  return "?";
}

// Shows which fields go with which kind: a property write uses target, name and value, an
// assignment name and value, while idle has just a count and run just seconds. A pointer is
// followed only for the kinds that set it.
std::string Render(const Statement& s) {
  switch (s.kind) {
    case Statement::Kind::kEmpty:
      return "empty";
    case Statement::Kind::kPut:
      return "put " + Render(*s.value);
    case Statement::Kind::kAssign:
      return "set " + s.name + " = " + Render(*s.value);
    case Statement::Kind::kPropertyWrite:
      return "write (" + Render(*s.target) + ")." + s.name + " = " + Render(*s.value);
    case Statement::Kind::kEvaluate:
      return "eval " + Render(*s.value);
    case Statement::Kind::kIdle:
      return "idle " + std::to_string(s.count);
    case Statement::Kind::kRun:
      return "run " + std::to_string(s.seconds);
  }
  return "?";
}

// The second text is what Render makes of the parse, not console syntax, so a change to Render's
// wording changes this table too.
struct GoodCase {
  const char* text;
  const char* parsed;
};

class ParsesTo : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ParsesTo, Statement) {
  Statement statement;
  ParseError error;
  // ASSERT, because Render follows the statement's pointers and must not be given the result of a
  // failed parse.
  ASSERT_TRUE(ParseStatement(GetParam().text, &statement, &error))
      << GetParam().text << ": column " << error.column << ": " << error.message;
  EXPECT_EQ(Render(statement), GetParam().parsed);
}

// The sign counts as part of a number before its range is checked: -2147483648 is accepted, while
// the same digits without the sign are refused below. Keywords match in any case, as PUT, NEW and
// VOID show, but names keep their spelling. Two dashes inside a string do not start a comment, and
// parentheses leave no trace in the parse. A bare idle means a count of 1, and a whole number
// after run becomes a float.
INSTANTIATE_TEST_SUITE_P(
    Console, ParsesTo,
    ::testing::Values(
        GoodCase{"", "empty"}, GoodCase{"   \t ", "empty"}, GoodCase{"-- just a comment", "empty"},
        GoodCase{"put 42", "put int 42"}, GoodCase{"PUT -7", "put int -7"},
        GoodCase{"put -2147483648", "put int -2147483648"},
        GoodCase{"put 2147483647", "put int 2147483647"}, GoodCase{"put 0.5", "put float 0.500000"},
        GoodCase{"put -1.5e2", "put float -150.000000"},
        GoodCase{"put \"a \\\"b\\\" \\\\ c\"", "put str 'a \"b\" \\ c'"},
        GoodCase{"put \"-- not a comment\"", "put str '-- not a comment'"},
        GoodCase{"put #onData", "put #onData"}, GoodCase{"put VOID", "put void"},
        GoodCase{"put []", "put []"}, GoodCase{"put [:]", "put [:]"},
        GoodCase{"put [ : ]", "put [:]"}, GoodCase{"put [1, \"a\"]", "put [int 1, str 'a']"},
        GoodCase{"put [#key: 1, #k2: [2]]", "put [#key: int 1, #k2: [int 2]]"},
        GoodCase{"put [[1], [:]]", "put [[int 1], [:]]"}, GoodCase{"put (5)", "put int 5"},
        GoodCase{"v = new()", "set v = new"}, GoodCase{"v = NEW ( )", "set v = new"},
        GoodCase{"v = void", "set v = void"}, GoodCase{"v2_x = w", "set v2_x = var w"},
        GoodCase{"put v.DirectorCode", "put (var v).DirectorCode"},
        GoodCase{"v.OnData = #onData", "write (var v).OnData = #onData"},
        GoodCase{"v.ScriptObject = printer", "write (var v).ScriptObject = var printer"},
        GoodCase{"v.Open(\"127.0.0.1:4000\")", "eval (var v).Open(str '127.0.0.1:4000')"},
        GoodCase{"put v.SetAt(\"OnData\", #x)", "put (var v).SetAt(str 'OnData', #x)"},
        GoodCase{"put v.reactor_run()", "put (var v).reactor_run()"},
        GoodCase{"put v.ConnectionList.x", "put ((var v).ConnectionList).x"},
        GoodCase{"put v.GetAt(\"CIDcount\")  -- trailing comment",
                 "put (var v).GetAt(str 'CIDcount')"},
        GoodCase{"idle", "idle 1"}, GoodCase{"idle 0", "idle 0"}, GoodCase{"IDLE 25", "idle 25"},
        GoodCase{"idle 1000000", "idle 1000000"}, GoodCase{"run 2", "run 2.000000"},
        GoodCase{"run 0.25", "run 0.250000"}));

// Columns count from 1. When something is missing at the end, the column is the one after the last
// character: 4 for a lone "put".
struct BadCase {
  const char* text;
  int column;
  const char* message;  // a part of the message
};

class Refuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(Refuses, WithColumnAndReason) {
  Statement statement;
  ParseError error;
  ASSERT_FALSE(ParseStatement(GetParam().text, &statement, &error)) << GetParam().text;
  // The column must match exactly, since the console places its caret by it; the message is
  // compared only in part.
  EXPECT_EQ(error.column, GetParam().column) << GetParam().text << ": " << error.message;
  EXPECT_NE(error.message.find(GetParam().message), std::string::npos)
      << GetParam().text << ": " << error.message;
}

// The column is that of the token at fault, not of the statement. An unclosed string is reported
// at its opening quote, column 5, but a bad escape at its backslash, column 7. In "put 12ab" it is
// column 7, where the name runs into the digits. The first element decides the type of a list:
// after #a: 1 a plain 2 lacks its colon, reported at the bracket in column 14, and after a plain 1
// the colon behind #a is the surprise, in column 11.
INSTANTIATE_TEST_SUITE_P(
    Console, Refuses,
    ::testing::Values(
        // Tokens.
        BadCase{"put \"open", 5, "string is not closed"},
        BadCase{"put \"a\\q\"", 7, "unknown escape '\\q'"},
        BadCase{"put #", 5, "'#' must be followed by a name"},
        BadCase{"put # x", 5, "'#' must be followed by a name"},
        BadCase{"put 12ab", 7, "must not run into a name"},
        BadCase{"put 99999999999", 5, "does not fit 32 bits"},
        BadCase{"put 2147483648", 5, "does not fit 32 bits"},
        BadCase{"put 1e999", 5, "out of range"},
        BadCase{"put v @ 2", 7, "unexpected character '@'"},
        BadCase{"put \x01", 5, "unexpected byte 0x01"},
        // Statements and expressions.
        BadCase{"put", 4, "expected an expression, found the end of the statement"},
        BadCase{"put 1 2", 7, "unexpected 2 after a complete statement"},
        BadCase{"v =", 4, "expected an expression"},
        BadCase{"v = = 3", 5, "expected an expression, found '='"},
        BadCase{"3 = v", 3, "only a variable or a property"},
        BadCase{"v.Open() = 1", 10, "only a variable or a property"},
        BadCase{"put = 3", 5, "expected an expression, found '='"},
        BadCase{"void = 3", 1, "'void' is a keyword"},
        BadCase{"x = put", 5, "'put' starts a statement"},
        BadCase{"put v.", 7, "expected a property or method name after '.'"},
        BadCase{"put v.5", 7, "expected a property or method name after '.'"},
        BadCase{"put v.Open(1", 13, "expected ',' in the arguments"},
        BadCase{"put v.Open(1 2)", 14, "expected ',' in the arguments, found 2"},
        BadCase{"put [1, 2", 10, "expected ',' between list elements"},
        BadCase{"put [#a: 1, 2]", 14, "expected ':' between a property and its value"},
        BadCase{"put [1, #a: 2]", 11, "expected ',' between list elements"},
        BadCase{"put [:", 7, "to close the empty property list"},
        BadCase{"put (1", 7, "expected ')' to close '('"},
        BadCase{"put -x", 6, "expected a number after '-'"},
        BadCase{"v = new(1)", 9, "new() takes no arguments"},
        BadCase{"v = new", 8, "expected '(' after 'new'"},
        BadCase{"idle x", 6, "idle takes a count"}, BadCase{"idle -1", 6, "idle takes a count"},
        BadCase{"idle 1000001", 6, "at most 1000000"}, BadCase{"idle 2 3", 8, "unexpected 3"},
        BadCase{"run", 4, "run takes a number of seconds"},
        BadCase{"run \"1\"", 5, "run takes a number of seconds"},
        BadCase{"run 3601", 5, "at most 3600 seconds"}));

TEST(ConsoleParser, DeepNestingIsRefusedNotOverflowed) {
  // Brackets that close correctly, so the depth is the only thing wrong. A parser that calls
  // itself for each level could run out of stack on such input, which would end the process
  // instead of giving an error.
  std::string deep = "put " + std::string(10000, '[') + std::string(10000, ']');
  Statement statement;
  ParseError error;
  ASSERT_FALSE(ParseStatement(deep, &statement, &error));
  EXPECT_NE(error.message.find("nests too deeply"), std::string::npos) << error.message;

  // The limit itself is still allowed: kMaxNesting brackets must parse. Raising that constant
  // raises the stack the parser may need.
  std::string fine = "put " + std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']');
  // Uses the same statement and error objects as the refused parse, so a failed attempt must not
  // spoil the next one.
  EXPECT_TRUE(ParseStatement(fine, &statement, &error)) << error.message;
}

// Counted by hand: two spaces, v at 3, the dot at 4, Open from 5 to 8, the parenthesis at 9, the
// string with its quotes from 10 to 12, the comma at 13, #b at 15 and the closing parenthesis at
// 17. The end token stands at 19, where the comment begins, and not behind the comment.
TEST(ConsoleLexer, TokensCarryTheirColumns) {
  LexError error;
  std::vector<Token> tokens = Tokenize("  v.Open(\"a\", #b) -- rest", &error);
  // Since columns start at 1, column 0 means that no error was found.
  ASSERT_EQ(error.column, 0) << error.message;
  std::vector<std::pair<TokenKind, int>> expected = {
      {TokenKind::kName, 3},      {TokenKind::kDot, 4},         {TokenKind::kName, 5},
      {TokenKind::kOpenParen, 9}, {TokenKind::kString, 10},     {TokenKind::kComma, 13},
      {TokenKind::kSymbol, 15},   {TokenKind::kCloseParen, 17}, {TokenKind::kEnd, 19}};
  // Must stop the test on a mismatch, because the loop uses one index for both vectors.
  ASSERT_EQ(tokens.size(), expected.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].kind, expected[i].first) << "token " << i;
    EXPECT_EQ(tokens[i].column, expected[i].second) << "token " << i;
  }
}

}  // namespace
}  // namespace console
}  // namespace zamu
