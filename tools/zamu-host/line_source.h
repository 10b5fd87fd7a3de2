// Where the console's typed statements come from: a plain stream (a pipe, a file, a test), or
// a terminal with line editing and history.
#ifndef ZAMU_TOOLS_ZAMU_HOST_LINE_SOURCE_H_
#define ZAMU_TOOLS_ZAMU_HOST_LINE_SOURCE_H_

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zamu {
namespace console {

enum class LineStatus {
  kLine,         // *line holds the next line, without its end
  kInterrupted,  // Ctrl-C at the prompt: the typed text is dropped, ask again
  kEnd,          // end of input (Ctrl-D on a terminal)
};

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual LineStatus Next(std::string* line) = 0;
};

// Lines of a stream; with `prompt`, "> " goes to `out` before each one.
class StreamLineSource : public LineSource {
 public:
  StreamLineSource(std::istream& in, std::ostream& out, bool prompt)
      : in_(in), out_(out), prompt_(prompt) {}
  LineStatus Next(std::string* line) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  bool prompt_;
};

// The names a word may complete to: (prefix, whether it follows "NAME.") -> candidates.
using Completer = std::function<std::vector<std::string>(const std::string& prefix, bool member)>;

// A terminal on standard input with line editing, history and Tab completion, or null when
// this build has no line editor (the caller then reads the stream, which the terminal or the
// Windows console edits itself).
std::unique_ptr<LineSource> MakeTerminalLineSource(const char* program, Completer complete);

// The keys of this build's console on a terminal, for its help and greeting.
struct TerminalKeys {
  const char* editing;  // what edits and recalls a line
  const char* end;      // what ends the input
};
TerminalKeys KeysOfTerminal();

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_LINE_SOURCE_H_
