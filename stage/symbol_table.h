// The host's symbols: names interned without regard to case, numbered from 1 (0 is no symbol).
#ifndef ZAMU_STAGE_SYMBOL_TABLE_H_
#define ZAMU_STAGE_SYMBOL_TABLE_H_

#include <cstddef>
#include <cstdint>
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
  // The same for zero-terminated text; recent names are answered without building a string.
  HostSymbol Intern(const char* name);
  // The spelling the symbol was first interned with; empty for 0 or an unknown number.
  std::string Name(HostSymbol symbol) const;
  bool Known(HostSymbol symbol) const;

 private:
  struct Recent {
    uint32_t hash = 0;
    HostSymbol symbol = 0;  // 0: empty
    std::string folded;
  };
  static constexpr size_t kRecent = 64;  // a power of two

  std::unordered_map<std::string, HostSymbol> byFoldedName_;
  Recent recent_[kRecent];          // by hash of the folded name
  std::vector<std::string> names_;  // names_[symbol - 1]
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_SYMBOL_TABLE_H_
