/*
 * Run() parses one statement and Execute() carries it out, with three outcomes. Success and an
 * error code answered by the object both count as done, the code being printed on the normal
 * output; anything else hands a column and message back to Run() for ReportFailure(). Host faults
 * are looked for after a failed statement too. The environment and the pacer live as long as the
 * session, so variables and counts carry over from one statement to the next.
 */
#include "tools/zamu-host/console_session.h"

#include <new>
#include <utility>
#include <vector>

#include "tools/zamu-host/console_evaluator.h"
#include "tools/zamu-host/console_parser.h"
#include "tools/zamu-host/console_vocabulary.h"
#include "tools/zamu-host/result_code_names.h"

namespace zamu {
namespace console {

Session::Session(stage::Host& host, stage::ModuleLibrary* module, std::ostream& out,
                 std::ostream& errors, IdleClock& clock)
    : host_(host), out_(out), errors_(errors), env_(host, module, out), pacer_(host, clock) {}

bool Session::Run(std::string_view statement, const StatementSource& where) {
  Statement parsed;
  ParseError parseError;
  bool ok = ParseStatement(statement, &parsed, &parseError);
  int column = parseError.column;
  std::string message = parseError.message;
  if (ok) {
    try {
      ok = Execute(parsed, &column, &message);
    } catch (const std::bad_alloc&) {
      // A statement that needs more memory than there is (printing a list that holds itself
      // many times over, say) fails like any other; what it built is released by now.
      ok = false;
      // Execute() may have thrown before setting a column, so the statement's own is used.
      column = parsed.column;
      message = "out of memory";
    }
  }
  if (!ok) ReportFailure(statement, where, column, message);
  out_.flush();
  ReportNewFaults();
  return ok;
}

bool Session::Execute(const Statement& statement, int* column, std::string* message) {
  Evaluator evaluator(env_);
  EvalStop stop;
  OwnedValue value;
  bool done = true;
  switch (statement.kind) {
    case Statement::Kind::kEmpty:
      return true;
    case Statement::Kind::kPut:
      done = evaluator.Evaluate(*statement.value, &value, &stop);
      if (done) {
        const std::string text = host_.Print(value.get());  // may run out of memory: before "-- "
        out_ << "-- " << text << '\n';
      }
      break;
    case Statement::Kind::kAssign:
      done = evaluator.Evaluate(*statement.value, &value, &stop);
      // Assign() writes the message itself and stop holds nothing here, so this case returns early
      // instead of copying stop's fields below.
      if (done && !env_.Assign(statement.name, std::move(value), message)) {
        *column = statement.nameColumn;
        return false;
      }
      break;
    case Statement::Kind::kPropertyWrite: {
      OwnedValue object;
      // The object is evaluated first; if that fails, the value's expression is not run at all.
      done = evaluator.EvaluateObject(*statement.target, statement.name, statement.nameColumn,
                                      &object, &stop) &&
             evaluator.Evaluate(*statement.value, &value, &stop);
      if (done) {
        MoaError code = host_.WriteProperty(object.get(), statement.name, value.Give());
        if (code != 0) {
          stop.kind = EvalStop::Kind::kAnswer;
          stop.code = code;
          // Writing IID, for example, adds "IID is read-only: ..." in parentheses; an unknown name
          // leaves the note empty and no parentheses are printed.
          if (code == kErrNoSuchProperty) stop.note = PropertyAccessNote(statement.name, false);
          done = false;
        }
      }
      break;
    }
    case Statement::Kind::kEvaluate:
      done = evaluator.Evaluate(*statement.value, &value, &stop);
      break;
    case Statement::Kind::kIdle:
      host_.PumpIdle(static_cast<int>(statement.count));
      // PumpIdle() goes straight to the host, past the pacer, so idle_sent() adds this count to
      // the pacer's.
      idleSent_ += static_cast<uint64_t>(statement.count);
      return true;
    case Statement::Kind::kRun:
      pacer_.RunFor(statement.seconds);
      return true;
  }
  if (done || stop.kind == EvalStop::Kind::kAnswer) {
    if (!done) {
      out_ << "-- error: " << DescribeResultCode(stop.code);
      if (!stop.note.empty()) out_ << " (" << stop.note << ')';
      out_ << '\n';
    }
    return true;
  }
  *column = stop.column;
  *message = stop.message;
  return false;
}

void Session::ReportFailure(std::string_view statement, const StatementSource& where, int column,
                            const std::string& message) {
  out_.flush();
  std::string shown(statement);
  for (char& c : shown) {
    if (c == '\t') c = ' ';  // so the caret lines up
  }
  // Columns count from 1: column 5 puts four spaces before the caret. Anything below 1 becomes 1,
  // so the subtraction below can't wrap around.
  int caret = column < 1 ? 1 : column;
  errors_ << where.origin << ':' << where.line << ':' << caret << ": error: " << message << '\n'
          << "    " << shown << '\n'
          << "    " << std::string(static_cast<size_t>(caret - 1), ' ') << "^\n";
  errors_.flush();
}

void Session::ReportNewFaults() {
  std::vector<std::string> faults = host_.Faults();
  // With 2 seen and 3 in the list, just the third is printed; a list shorter than the count is
  // printed from its start.
  if (faults.size() < faultsSeen_) faultsSeen_ = 0;  // someone cleared them
  for (size_t i = faultsSeen_; i < faults.size(); ++i) {
    errors_ << "zamu-host: host fault: " << faults[i] << '\n';
  }
  faultsSeen_ = faults.size();
}

}  // namespace console
}  // namespace zamu
