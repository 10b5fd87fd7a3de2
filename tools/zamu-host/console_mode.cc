#include "tools/zamu-host/console_mode.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace {

void DropCarriageReturn(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

// Runs every line of one -e text as a statement; false if any failed.
bool RunCommandLineStatement(console::Session& session, const std::string& text, int number) {
  bool ok = true;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    DropCarriageReturn(&line);
    ok = session.Run(line, {"-e", number}) && ok;
    if (end == std::string::npos) return ok;
    start = end + 1;
  }
}

}  // namespace

bool CanReadFile(const std::string& path, std::string* why) {
  std::ifstream file(path);
  if (file) return true;
  *why = std::strerror(errno);
  return false;
}

int RunConsole(console::Session& session, const ConsoleInput& input, std::istream& in,
               std::ostream& out, std::ostream& errors) {
  bool ok = true;
  int number = 0;
  for (const std::string& statement : input.statements) {
    ok = RunCommandLineStatement(session, statement, ++number) && ok;
  }

  if (!input.scriptFile.empty()) {
    std::ifstream file(input.scriptFile);
    if (!file) {
      errors << "zamu-host: cannot read " << input.scriptFile << ": " << std::strerror(errno)
             << '\n';
      return 1;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line) && !console::InterruptRequested()) {
      DropCarriageReturn(&line);
      ok = session.Run(line, {input.scriptFile, ++lineNumber}) && ok;
    }
  }

  if (input.terminal) {
    std::string line;
    int lineNumber = 0;
    while (!console::InterruptRequested()) {  // Ctrl-C ends a run and the console
      if (input.prompt) out << "> " << std::flush;
      if (!std::getline(in, line) || console::InterruptRequested()) break;
      DropCarriageReturn(&line);
      session.Run(line, {"<stdin>", ++lineNumber});
    }
    if (input.prompt) out << '\n';
  }
  return ok ? 0 : 1;
}

}  // namespace zamu
