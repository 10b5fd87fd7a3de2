// Console mode: feeds a Session its statements: first the -e ones, then a script file's lines
// (standard input for "-"), then the terminal's. `help` prints what the console knows and
// `quit` ends it, from any of them.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/zamu-host/console_session.h"
#include "tools/zamu-host/line_source.h"

namespace zamu {

struct ConsoleInput {
  std::vector<std::string> statements;   // -e, in order
  std::string scriptFile;                // empty: none; "-": read `in` to its end
  bool terminal = false;                 // then read typed lines
  bool interactive = false;              // someone types them: failures are only reported
  console::LineSource* lines = nullptr;  // where typed lines come from; null: `in`, no prompt
};

// Answers the exit status: 1 when a statement failed (but for those typed interactively) or
// the file could not be read, 0 otherwise.
int RunConsole(console::Session& session, const ConsoleInput& input, std::istream& in,
               std::ostream& out, std::ostream& errors);

// Whether `path` can be opened for reading; the reason otherwise.
bool CanReadFile(const std::string& path, std::string* why);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_
