// The host's symbols: names interned without regard to case, numbered from 1 (0 is no symbol).
#ifndef ZAMU_STAGE_SYMBOL_TABLE_H_
#define ZAMU_STAGE_SYMBOL_TABLE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "host/moa_types.h"

namespace zamu {
namespace stage {

class SymbolTable {
 public:
  // The symbol of `name`; names that differ only in ASCII case give the same symbol.
  HostSymbol Intern(const std::string& name);
  // The spelling the symbol was first interned with; empty for 0 or an unknown number.
  std::string Name(HostSymbol symbol) const;
  bool Known(HostSymbol symbol) const;

 private:
  std::unordered_map<std::string, HostSymbol> byFoldedName_;
  std::vector<std::string> names_;  // names_[symbol - 1]
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_SYMBOL_TABLE_H_
