// Text for a terminal: the message window shows a carriage return as a line break (the
// interface description separates its lines so), but a terminal would move back and overwrite
// the line. While one lives, a stream's lone carriage returns come out as newlines.
#ifndef ZAMU_TOOLS_ZAMU_HOST_TERMINAL_NEWLINES_H_
#define ZAMU_TOOLS_ZAMU_HOST_TERMINAL_NEWLINES_H_

#include <ostream>
#include <streambuf>

namespace zamu {
namespace console {

class CarriageReturnsAsNewlines : private std::streambuf {
 public:
  explicit CarriageReturnsAsNewlines(std::ostream& stream);
  // Puts the stream's own buffer back.
  ~CarriageReturnsAsNewlines() override;
  CarriageReturnsAsNewlines(const CarriageReturnsAsNewlines&) = delete;
  CarriageReturnsAsNewlines& operator=(const CarriageReturnsAsNewlines&) = delete;

 private:
  int_type overflow(int_type c) override;
  int sync() override;

  std::ostream& stream_;
  std::streambuf* target_;
  bool pendingReturn_ = false;  // a '\r' whose next byte decides: "\r\n" stays one line end
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_TERMINAL_NEWLINES_H_
