// Symbols interned from zero-terminated text (answered from a small cache of recent names) are
// those interned from strings: one per name without regard to case, distinct names distinct.
#include "stage/symbol_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace zamu {
namespace stage {
namespace {

TEST(SymbolTableTest, TextAndStringsGiveOneSymbolPerNameWhateverTheCase) {
  // More names than the cache holds, so that names share and evict its entries.
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("name" + std::to_string(i));
  names.push_back("");
  names.push_back("a-much-longer-name-than-fits-in-a-short-string");
  SymbolTable table;
  std::map<std::string, HostSymbol> first;
  for (const std::string& name : names) first[name] = table.Intern(name);
  std::map<HostSymbol, std::string> byNumber;
  for (const auto& [name, symbol] : first) byNumber[symbol] = name;
  EXPECT_EQ(names.size(), byNumber.size());

  std::mt19937 rng(5);
  for (int round = 0; round < 5000; ++round) {
    const std::string& name = names[rng() % names.size()];
    std::string spelled = name;
    for (char& c : spelled) {
      if (c >= 'a' && c <= 'z' && rng() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
    }
    ASSERT_EQ(first[name], table.Intern(spelled.c_str())) << spelled;
  }
  EXPECT_EQ("name7", table.Name(table.Intern("NAME7")));  // the first spelling stays
}

}  // namespace
}  // namespace stage
}  // namespace zamu
