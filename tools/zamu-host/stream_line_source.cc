/*
 * Reads console lines from a stream, showing the prompt first if wanted and dropping the carriage
 * return of a CRLF line end.
 */
#include "tools/zamu-host/line_source.h"

#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace console {

LineStatus StreamLineSource::Next(std::string* line) {
  if (prompt_) out_ << "> " << std::flush;
  if (!std::getline(in_, *line)) {
    if (prompt_) out_ << '\n';
    return LineStatus::kEnd;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return LineStatus::kLine;
}

}  // namespace console
}  // namespace zamu
