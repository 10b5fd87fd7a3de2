/*
 * Resolves console names to host values: the printer first, then the built-ins, then the
 * variables. Lookup() tries them in that order, so a built-in defined over an existing variable
 * hides it. Names are folded with Lowered() before they reach either map. MakeSymbol() adds
 * handlers to the one printer object, and these write through sink_, which the destructor drops
 * before the printer itself.
 */
#include "tools/zamu-host/console_environment.h"

#include <utility>
#include <vector>

#include "tools/zamu-host/console_parser.h"

namespace zamu {
namespace console {

Environment::Environment(stage::Host& host, stage::ModuleLibrary* module, std::ostream& out)
    : host_(host),
      module_(module),
      sink_(std::make_shared<PrinterSink>(PrinterSink{&host, &out})),
      printer_(host, host.Script("printer")) {}

Environment::~Environment() {
  // One at a time, so an object disposed on the way still finds the others alive.
  while (!variables_.empty()) {
    // The entry leaves the map before its value is released, so a lookup made while an object is
    // being disposed no longer finds this name.
    auto node = variables_.extract(variables_.begin());
    node.mapped().value.Reset();
  }
  // From here lock() in the printer's handlers yields null, so a call that arrives during or after
  // the printer's release touches neither the host nor the stream.
  sink_.reset();
  printer_.Reset();
}

void Environment::DefineName(const std::string& name, NameMaker make) {
  builtIns_[Lowered(name)] = std::move(make);
}

bool Environment::IsBuiltIn(const std::string& name) const {
  std::string key = Lowered(name);
  return key == "printer" || builtIns_.count(key) != 0;
}

bool Environment::Lookup(const std::string& name, OwnedValue* value, std::string* error) {
  std::string key = Lowered(name);
  if (key == "printer") {
    *value = OwnedValue(host_, printer_.Share());
    return true;
  }
  if (auto builtIn = builtIns_.find(key); builtIn != builtIns_.end()) {
    HostValue made = kEmptyValue;
    std::string why;
    if (!builtIn->second(host_, &made, &why)) {
      *error = "'" + name + "' is not available: " + why;
      return false;
    }
    *value = OwnedValue(host_, made);
    return true;
  }
  auto variable = variables_.find(key);
  if (variable == variables_.end()) {
    *error = "no variable named '" + name + "' (assign one first: " + name + " = ...)";
    return false;
  }
  *value = OwnedValue(host_, variable->second.value.Share());
  return true;
}

bool Environment::Assign(const std::string& name, OwnedValue value, std::string* error) {
  if (IsBuiltIn(name)) {
    *error = "'" + name + "' is built in and can't be assigned";
    return false;
  }
  // After Foo = 1, the statement FOO = 2 finds the same entry, changes its value and leaves the
  // spelling as Foo.
  auto [slot, inserted] = variables_.try_emplace(Lowered(name));
  if (inserted) slot->second.spelling = name;
  // Swap first, release after: the release may dispose an object, whose handlers must see
  // the variable already holding its new value.
  OwnedValue old = std::exchange(slot->second.value, std::move(value));
  old.Reset();
  return true;
}

OwnedValue Environment::MakeSymbol(const std::string& name) {
  HostSymbol symbol = host_.Intern(name);
  // insert() reports true only for a symbol not met before, so a repeated literal leaves the first
  // handler, and the spelling it captured, in place.
  if (printerHandlers_.insert(symbol).second) {
    std::weak_ptr<PrinterSink> weakSink = sink_;
    host_.SetHandler(printer_.get(), name,
                     [weakSink, name](const std::vector<HostValue>& args) -> HostValue {
                       std::shared_ptr<PrinterSink> sink = weakSink.lock();
                       if (sink == nullptr) return kEmptyValue;
                       std::string line = "-- " + name + ":";
                       const char* separator = " ";
                       // Two arguments that print as A and B give ": A, B" after the name; a call
                       // with only the script object ends at the colon.
                       for (size_t i = 1; i < args.size(); ++i) {
                         line += separator + sink->host->Print(args[i]);
                         separator = ", ";
                       }
                       *sink->out << line << '\n' << std::flush;
                       return kEmptyValue;
                     });
  }
  return OwnedValue(host_, host_.SymbolValue(symbol));
}

std::vector<std::string> Environment::VariableNames() const {
  std::vector<std::string> names;
  for (const auto& [key, variable] : variables_) names.push_back(variable.spelling);
  return names;
}

}  // namespace console
}  // namespace zamu
