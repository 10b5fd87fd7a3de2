#include "tools/zamu-host/terminal_newlines.h"

namespace zamu {
namespace console {

CarriageReturnsAsNewlines::CarriageReturnsAsNewlines(std::ostream& stream)
    : stream_(stream), target_(stream.rdbuf(this)) {}

CarriageReturnsAsNewlines::~CarriageReturnsAsNewlines() {
  sync();
  stream_.rdbuf(target_);
}

CarriageReturnsAsNewlines::int_type CarriageReturnsAsNewlines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  if (pendingReturn_) {
    pendingReturn_ = false;
    if (target_->sputc('\n') == traits_type::eof()) return traits_type::eof();
    if (byte == '\n') return c;
  }
  if (byte == '\r') {
    pendingReturn_ = true;
    return c;
  }
  return target_->sputc(byte);
}

int CarriageReturnsAsNewlines::sync() {
  // A return at the very end of what was written is a line end too; "\n" follows it at once.
  if (pendingReturn_) {
    pendingReturn_ = false;
    if (target_->sputc('\n') == traits_type::eof()) return -1;
  }
  return target_->pubsync();
}

}  // namespace console
}  // namespace zamu
