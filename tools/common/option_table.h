// A command's options as a table, for the tools' command lines: each option takes a value
// ("--name V" or "--name=V", a one-letter one "-e V"), is a flag (also a one-letter one such as
// -v), takes a value only after an equals sign ("--view" or "--view=9000"), or ends the reading
// (--help). The setters below read the usual kinds of value with the tools' own error texts.
#ifndef ZAMU_TOOLS_COMMON_OPTION_TABLE_H_
#define ZAMU_TOOLS_COMMON_OPTION_TABLE_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zamu {

class OptionTable {
 public:
  // Reads one option's value; false with *error when the value is not good.
  using Setter = std::function<bool(const std::string& value, std::string* error)>;
  // Reads an option that has a value only after '=': none when it was given bare.
  using OptionalSetter =
      std::function<bool(const std::optional<std::string>& value, std::string* error)>;
  // Reads one positional argument; `before` is the argument in front of it ("" for the first),
  // for messages that say what the user may have meant.
  using PositionalSetter =
      std::function<bool(const std::string& arg, const std::string& before, std::string* error)>;

  void Value(const std::string& name, Setter set) { values_[name] = std::move(set); }
  void Flag(const std::string& name, bool* flag) {
    flags_[name] = [flag] { *flag = true; };
  }
  void Flag(const std::string& name, std::function<void()> act) { flags_[name] = std::move(act); }
  // Never takes the next argument: "--name" alone, or "--name=V".
  void OptionalValue(const std::string& name, OptionalSetter set) {
    optionals_[name] = std::move(set);
  }
  // An option such as --help: Parse runs `act` and answers true at once, reading nothing after it
  // (nor a value after '=').
  void Stop(const std::string& name, std::function<void()> act) { stops_[name] = std::move(act); }

  // Positionals go to `set` as they come, in order, instead of into Parse's list.
  void Positionals(PositionalSetter set) { positional_ = std::move(set); }
  // "--" ends the options: every argument after it is positional. Otherwise "--" is unknown.
  void DoubleDashEndsOptions() { doubleDashEnds_ = true; }
  // The message for an unknown option, from the whole argument ("--nope=1"); by default
  // "unknown option NAME", without the value.
  void UnknownText(std::function<std::string(const std::string& arg)> text) {
    unknownText_ = std::move(text);
  }

  // Applies the options among args and collects the other arguments in *positionals (unless
  // Positionals took them). False, with *error, at the first unknown option, missing value or
  // value refused.
  bool Parse(const std::vector<std::string>& args, std::vector<std::string>* positionals,
             std::string* error) const;

 private:
  std::map<std::string, Setter> values_;
  std::map<std::string, std::function<void()>> flags_;
  std::map<std::string, OptionalSetter> optionals_;
  std::map<std::string, std::function<void()>> stops_;
  PositionalSetter positional_;
  bool doubleDashEnds_ = false;
  std::function<std::string(const std::string& arg)> unknownText_;
};

// A whole number from lo to hi, digits with an optional sign.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out);

// "NAME needs a whole number from LO to HI, not 'TEXT'" when the value is not one.
template <typename T>
OptionTable::Setter Whole(const std::string& name, long long lo, long long hi, T* out) {
  return [=](const std::string& text, std::string* error) {
    long long v;
    if (!ParseWhole(text, lo, hi, &v)) {
      *error = name + " needs a whole number from " + std::to_string(lo) + " to " +
               std::to_string(hi) + ", not '" + text + "'";
      return false;
    }
    *out = static_cast<T>(v);
    return true;
  };
}

// A number above 0 and at most hi; with lo, at least lo too (rates and speeds below it would
// stretch times past what the clocks hold).
OptionTable::Setter Positive(const std::string& name, double hi, double* out, double lo = 0);

// A numeric IPv4 address such as 127.0.0.1 (names are not looked up).
OptionTable::Setter NumericIpv4(const std::string& name, std::string* out);

}  // namespace zamu

#endif  // ZAMU_TOOLS_COMMON_OPTION_TABLE_H_
