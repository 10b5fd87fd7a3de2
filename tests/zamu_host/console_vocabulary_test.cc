// Tab completion's words: each completes to what parses as it stands (new() and methods with
// their parentheses), properties bare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zamu-host/console_parser.h"
#include "tools/zamu-host/console_vocabulary.h"

namespace zamu {
namespace console {
namespace {

struct CompletionCase {
  std::string prefix;
  bool member;
  std::vector<std::string> words;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, OffersTheWordsAsTheyParse) {
  const CompletionCase& c = GetParam();
  EXPECT_EQ(Completions(c.prefix, c.member, {"value"}), c.words);
}

INSTANTIATE_TEST_SUITE_P(Words, CompletionTest,
                         ::testing::Values(CompletionCase{"ne", false, {"new()"}},
                                           CompletionCase{"NEW", false, {"new()"}},
                                           CompletionCase{"v", false, {"value", "void"}},
                                           CompletionCase{"pu", false, {"put"}},
                                           CompletionCase{"reactor", true, {"reactor_run()"}},
                                           CompletionCase{"Op", true, {"Open("}},
                                           CompletionCase{"GetA", true, {"GetAt("}},
                                           CompletionCase{"ondata", true, {"OnData", "onData("}},
                                           CompletionCase{"DirectorC", true, {"DirectorCode"}},
                                           CompletionCase{"x", true, {}}));

// Every whole completion parses in the place it completes: a statement word or name alone or
// after "v = ", a member after "v." (read, or called with an argument where it takes one).
TEST(Completion, EveryWordParsesWhereItCompletes) {
  for (const std::string& word : Completions("", false, {})) {
    std::string statement = word == "put" || word == "run"                       ? word + " 1"
                            : word == "idle" || word == "help" || word == "quit" ? word
                                                                                 : "v = " + word;
    Statement parsed;
    ParseError error;
    EXPECT_TRUE(ParseStatement(statement, &parsed, &error)) << statement << ": " << error.message;
  }
  for (const std::string& word : Completions("", true, {})) {
    std::string statement = "put v." + word + (word.back() == '(' ? "1)" : "");
    Statement parsed;
    ParseError error;
    EXPECT_TRUE(ParseStatement(statement, &parsed, &error)) << statement << ": " << error.message;
  }
}

}  // namespace
}  // namespace console
}  // namespace zamu
