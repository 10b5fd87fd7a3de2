/*
 * Interns names by their ASCII-lowercased form, while keeping the first spelling for Name. The
 * text overload of Intern tries a small cache indexed by hash and falls back to the string
 * overload, which owns the numbering. Symbols are not removed, so a cached answer cannot go stale.
 */
#include "stage/symbol_table.h"

namespace zamu {
namespace stage {
namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = Fold(c);
  return folded;
}

}  // namespace

HostSymbol SymbolTable::Intern(const std::string& name) {
  // The 0 is a placeholder. The name is appended first and the new size becomes its symbol, so the
  // first name gets 1 and sits at names_[0].
  auto [it, inserted] = byFoldedName_.emplace(Fold(name), 0);
  if (inserted) {
    names_.push_back(name);
    it->second = static_cast<HostSymbol>(names_.size());
  }
  return it->second;
}

HostSymbol SymbolTable::Intern(const char* name) {
  uint32_t hash = 2166136261u;  // FNV-1a of the folded name
  size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    hash = (hash ^ static_cast<uint8_t>(Fold(name[length]))) * 16777619u;
  }
  Recent& recent = recent_[hash & (kRecent - 1)];
  // An equal hash and length do not prove an equal name, so the folded characters are compared
  // too.
  if (recent.symbol != 0 && recent.hash == hash && recent.folded.size() == length) {
    size_t i = 0;
    while (i < length && recent.folded[i] == Fold(name[i])) ++i;
    if (i == length) return recent.symbol;
  }
  // A miss replaces whatever shared this cache place; the replaced name is still found through the
  // map.
  const std::string text(name, length);
  recent.symbol = Intern(text);
  recent.hash = hash;
  recent.folded = Fold(text);
  return recent.symbol;
}

std::string SymbolTable::Name(HostSymbol symbol) const {
  return Known(symbol) ? names_[symbol - 1] : std::string();
}

bool SymbolTable::Known(HostSymbol symbol) const { return symbol >= 1 && symbol <= names_.size(); }

}  // namespace stage
}  // namespace zamu
