#include "tools/zamu-host/line_source.h"

#include <cstdio>
#include <iostream>

#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace console {

LineStatus StreamLineSource::Next(std::string* line) {
  if (prompt_) {
    out_ << "> " << std::flush;
    // A Ctrl-C at the prompt is for the prompt: when it cuts the read short, the prompt comes
    // again; when the read goes on past it (as a Windows console's may), it does not stop the
    // statement then typed.
    ClearInterrupt();
  }
  const bool read = static_cast<bool>(std::getline(in_, *line));
  if (prompt_ && InterruptRequested()) {
    ClearInterrupt();
    if (!read) {
      in_.clear();
      // std::cin reads through the C library's stdin, whose error or end flag the cut read set.
      if (&in_ == &std::cin) std::clearerr(stdin);
      out_ << '\n';
      return LineStatus::kInterrupted;
    }
  }
  if (!read) {
    if (prompt_) out_ << '\n';
    return LineStatus::kEnd;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return LineStatus::kLine;
}

}  // namespace console
}  // namespace zamu
