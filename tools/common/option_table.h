// A command's options as a table, for the tools' command lines: each option takes a value
// ("--name V" or "--name=V") or is a flag (also a one-letter one such as -v), and the setters
// below read the usual kinds of value with the tools' own error texts.
#ifndef ZAMU_TOOLS_COMMON_OPTION_TABLE_H_
#define ZAMU_TOOLS_COMMON_OPTION_TABLE_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zamu {

class OptionTable {
 public:
  // Reads one option's value; false with *error when the value is not good.
  using Setter = std::function<bool(const std::string& value, std::string* error)>;

  void Value(const std::string& name, Setter set) { values_[name] = std::move(set); }
  void Flag(const std::string& name, bool* flag) { flags_[name] = flag; }

  // Applies the options among args and collects the other arguments in *positionals. False,
  // with *error, at the first unknown option, missing value or value refused.
  bool Parse(const std::vector<std::string>& args, std::vector<std::string>* positionals,
             std::string* error) const;

 private:
  std::map<std::string, Setter> values_;
  std::map<std::string, bool*> flags_;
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
