#include "tools/zamu-host/console_mode.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "tools/zamu-host/console_vocabulary.h"
#include "tools/zamu-host/interrupt_flag.h"

namespace zamu {
namespace {

// kOutputLost: the output can't be written any more (a closed pipe); the console stops.
enum class Outcome { kOk, kFailed, kQuit, kOutputLost };

bool Stops(Outcome outcome) { return outcome == Outcome::kQuit || outcome == Outcome::kOutputLost; }

// The exit status of a console that stopped on `outcome` with `ok` so far.
int StatusOf(Outcome outcome, bool ok, std::ostream& errors) {
  if (outcome != Outcome::kOutputLost) return ok ? 0 : 1;
  errors << "zamu-host: cannot write the output any more (it was closed)\n";
  return 1;
}

void DropCarriageReturn(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

// The line without blanks around it and in lower case, to spot the console's own words.
std::string Keyword(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = line.find_last_not_of(" \t");
  std::string word = line.substr(first, last - first + 1);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

Outcome RunLine(console::Session& session, const std::string& line,
                const console::StatementSource& where, std::ostream& out) {
  const std::string word = Keyword(line);
  if (word == "quit") return Outcome::kQuit;
  if (word == "help") {
    out << console::ConsoleHelpText() << std::flush;
    return Outcome::kOk;
  }
  const bool ran = session.Run(line, where);
  if (!out) return Outcome::kOutputLost;
  return ran ? Outcome::kOk : Outcome::kFailed;
}

// Runs every line of one -e text as a statement.
Outcome RunCommandLineStatement(console::Session& session, const std::string& text, int number,
                                std::ostream& out) {
  Outcome outcome = Outcome::kOk;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    DropCarriageReturn(&line);
    Outcome one = RunLine(session, line, {"-e", number}, out);
    if (Stops(one)) return one;
    if (one == Outcome::kFailed) outcome = one;
    if (end == std::string::npos) return outcome;
    start = end + 1;
  }
}

// Lines of a script, until its end, Ctrl-C or quit.
Outcome RunScript(console::Session& session, std::istream& script, const std::string& origin,
                  std::ostream& out) {
  Outcome outcome = Outcome::kOk;
  std::string line;
  int lineNumber = 0;
  while (std::getline(script, line) && !console::InterruptRequested()) {
    DropCarriageReturn(&line);
    Outcome one = RunLine(session, line, {origin, ++lineNumber}, out);
    if (Stops(one)) return one;
    if (one == Outcome::kFailed) outcome = one;
  }
  return outcome;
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
    Outcome outcome = RunCommandLineStatement(session, statement, ++number, out);
    if (Stops(outcome)) return StatusOf(outcome, ok, errors);
    ok = ok && outcome == Outcome::kOk;
  }

  if (!input.scriptFile.empty()) {
    Outcome outcome;
    if (input.scriptFile == "-") {
      outcome = RunScript(session, in, "<stdin>", out);
    } else {
      std::ifstream file(input.scriptFile);
      if (!file) {
        errors << "zamu-host: cannot read " << input.scriptFile << ": " << std::strerror(errno)
               << '\n';
        return 1;
      }
      outcome = RunScript(session, file, input.scriptFile, out);
    }
    if (Stops(outcome)) return StatusOf(outcome, ok, errors);
    ok = ok && outcome == Outcome::kOk;
  }

  if (input.terminal) {
    console::StreamLineSource plain(in, out, false);
    console::LineSource& lines = input.lines != nullptr ? *input.lines : plain;
    std::string line;
    int lineNumber = 0;
    while (true) {
      console::LineStatus status = lines.Next(&line);
      if (status == console::LineStatus::kEnd) break;
      if (status == console::LineStatus::kInterrupted) continue;
      // Ctrl-C stops the statement that runs (a run or idle), then the console goes on when
      // someone types; piped input ends with it.
      Outcome outcome = RunLine(session, line, {"<stdin>", ++lineNumber}, out);
      if (outcome == Outcome::kQuit) break;
      if (outcome == Outcome::kOutputLost) return StatusOf(outcome, ok, errors);
      if (outcome == Outcome::kFailed && !input.interactive) ok = false;
      if (console::InterruptRequested()) {
        if (!input.interactive) break;
        console::ClearInterrupt();
        out << "\n-- stopped\n" << std::flush;  // after the terminal's own ^C
      }
    }
  }
  return ok ? 0 : 1;
}

}  // namespace zamu
