// What console statements work on: their variables (each holding one reference), the
// built-in names (`printer` and any the program adds), the loaded xtra for new(), and the
// printer script object.
//
// The printer answers every handler by printing "-- NAME: " and the call's arguments after the
// first (the script object itself). Handlers are looked up by symbol, so the printer gets a
// handler for every symbol a statement makes: whatever symbol is then chosen as OnData, the
// printer answers to it, under the spelling the first such symbol had.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_ENVIRONMENT_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_ENVIRONMENT_H_

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "stage/host.h"
#include "stage/module_library.h"
#include "tools/zamu-host/owned_value.h"

namespace zamu {
namespace console {

// Makes the value of a built-in name on each use: a value with one reference for the caller,
// or false with *error set.
using NameMaker = std::function<bool(stage::Host& host, HostValue* value, std::string* error)>;

class Environment {
 public:
  // `module` may be null: new() then fails. The printer prints to `out`.
  Environment(stage::Host& host, stage::ModuleLibrary* module, std::ostream& out);
  // Drops every variable in turn (the last reference to an object disposes it), then the
  // printer. After that the printer's handlers print nothing.
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  stage::Host& host() { return host_; }
  stage::ModuleLibrary* module() { return module_; }
  HostValue printer() const { return printer_.get(); }

  void DefineName(const std::string& name, NameMaker make);
  bool IsBuiltIn(const std::string& name) const;

  // A variable's or built-in name's value, with a reference for the caller. False with
  // *error set for an unknown name or a built-in that could not be made.
  bool Lookup(const std::string& name, OwnedValue* value, std::string* error);
  // Takes over `value`; the variable's old value is released. False for a built-in name.
  bool Assign(const std::string& name, OwnedValue value, std::string* error);

  // The variables' names as first spelled, for completion.
  std::vector<std::string> VariableNames() const;

  // A symbol value for a literal, with a reference for the caller; the printer answers to it.
  OwnedValue MakeSymbol(const std::string& name);

 private:
  struct Variable {
    std::string spelling;
    OwnedValue value;
  };
  // Where the printer's handlers write. They hold it weakly: the host may keep the printer (and
  // a module object holding it) alive after the environment is gone.
  struct PrinterSink {
    stage::Host* host;
    std::ostream* out;
  };

  stage::Host& host_;
  stage::ModuleLibrary* module_;
  std::shared_ptr<PrinterSink> sink_;
  OwnedValue printer_;
  std::set<HostSymbol> printerHandlers_;
  std::map<std::string, NameMaker> builtIns_;  // by lower-case name
  std::map<std::string, Variable> variables_;  // by lower-case name
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_ENVIRONMENT_H_
