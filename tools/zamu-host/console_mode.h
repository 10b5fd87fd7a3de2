// Console mode: feeds a Session its statements: first the -e ones, then a script file's lines,
// then the terminal's (with a prompt when standard input is a terminal).
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tools/zamu-host/console_session.h"

namespace zamu {

struct ConsoleInput {
  std::vector<std::string> statements;  // -e, in order
  std::string scriptFile;               // empty: none
  bool terminal = false;                // then read `in` to its end
  bool prompt = false;                  // print "> " before each terminal line
};

// Answers the exit status: 1 when a statement from -e or the file failed or the file could
// not be read, 0 otherwise (failures typed at the terminal are only reported).
int RunConsole(console::Session& session, const ConsoleInput& input, std::istream& in,
               std::ostream& out, std::ostream& errors);

// Whether `path` can be opened for reading; the reason otherwise.
bool CanReadFile(const std::string& path, std::string* why);

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_MODE_H_
