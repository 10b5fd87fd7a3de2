// The words of the console for `help` and Tab completion: its statements and built-in names,
// and the VEV object's properties and methods as a script uses them.
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_VOCABULARY_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_VOCABULARY_H_

#include <string>
#include <vector>

namespace zamu {
namespace console {

// What `help` prints: the statements, the keys of the console and the object's properties and
// methods.
const char* ConsoleHelpText();

// The words that may complete `prefix` (compared without regard to case), sorted and without
// repeats, each as it parses: "new()", a method with its "(" or "()". After "NAME." (member
// true) these are the object's properties and methods; otherwise statement keywords, built-in
// names and `variables`.
std::vector<std::string> Completions(const std::string& prefix, bool member,
                                     const std::vector<std::string>& variables);

// Why the object refused a property that exists: "" for a name that is no property, or one the
// access allows; otherwise, for instance, "ScriptObject is write-only: a script sets it but
// cannot read it back".
std::string PropertyAccessNote(const std::string& name, bool reading);

// The longest text that every candidate starts with (case as in the first candidate).
std::string CommonPrefix(const std::vector<std::string>& candidates);

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_VOCABULARY_H_
