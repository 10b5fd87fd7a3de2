#include "stage/symbol_table.h"

namespace zamu {
namespace stage {
namespace {

std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

HostSymbol SymbolTable::Intern(const std::string& name) {
  auto [it, inserted] = byFoldedName_.emplace(Fold(name), 0);
  if (inserted) {
    names_.push_back(name);
    it->second = static_cast<HostSymbol>(names_.size());
  }
  return it->second;
}

std::string SymbolTable::Name(HostSymbol symbol) const {
  return Known(symbol) ? names_[symbol - 1] : std::string();
}

bool SymbolTable::Known(HostSymbol symbol) const { return symbol >= 1 && symbol <= names_.size(); }

}  // namespace stage
}  // namespace zamu
