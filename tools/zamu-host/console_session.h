// The message-window console: runs statements one at a time against an Environment and prints
// what the message window would. A statement that can't be parsed or run is reported on the
// error stream with where it came from and the column, and the session goes on.
//
//   console::Session session(host, module.get(), std::cout, std::cerr, clock);
//   session.Run("v = new()", {"-e", 1});
//   session.Run("put v.DirectorCode", {"-e", 2});   // prints -- "UTF-8"
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SESSION_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SESSION_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "stage/host.h"
#include "stage/module_library.h"
#include "tools/zamu-host/console_ast.h"
#include "tools/zamu-host/console_environment.h"
#include "tools/zamu-host/idle_pacer.h"

namespace zamu {
namespace console {

// Where a statement came from, for error messages: "FILE:LINE:COLUMN: error: ...".
struct StatementSource {
  std::string origin;  // a file name, "-e" or "<stdin>"
  int line = 1;        // the line in the file, or the number of the -e statement
};

class Session {
 public:
  // `module` may be null (new() then fails). Output the message window would show goes to
  // `out`, failed statements and host faults to `errors`.
  Session(stage::Host& host, stage::ModuleLibrary* module, std::ostream& out, std::ostream& errors,
          IdleClock& clock);

  // Runs one statement. False when it could not be parsed or run; an error code that the
  // object answered is printed ("-- error: ...") but is no failure of the statement.
  bool Run(std::string_view statement, const StatementSource& where);

  Environment& environment() { return env_; }
  uint64_t idle_sent() const { return pacer_.sent() + idleSent_; }
  // Host faults reported so far (after each statement); later ones are the caller's to report.
  size_t faults_reported() const { return faultsSeen_; }

 private:
  bool Execute(const Statement& statement, int* column, std::string* message);
  void ReportFailure(std::string_view statement, const StatementSource& where, int column,
                     const std::string& message);
  void ReportNewFaults();

  stage::Host& host_;
  std::ostream& out_;
  std::ostream& errors_;
  Environment env_;
  IdlePacer pacer_;
  uint64_t idleSent_ = 0;
  size_t faultsSeen_ = 0;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SESSION_H_
