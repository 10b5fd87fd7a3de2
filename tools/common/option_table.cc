/*
 * Reads a command line by looking each option name up in tables of callbacks, which store the
 * values themselves. Parse walks the arguments once, left to right, splits off an inline value and
 * tries the stop, flag, optional-value and value tables in that order. Callbacks run as their
 * options are met, so those before an error have already taken effect when Parse returns false.
 * The setter factories return closures that check a text and write through a pointer, which
 * therefore has to outlive the table's use.
 */
#include "tools/common/option_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/common/host_port.h"

namespace zamu {

bool OptionTable::Parse(const std::vector<std::string>& args, std::vector<std::string>* positionals,
                        std::string* error) const {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and counts as positional, while "-5" is looked up as
    // an option name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!positional_) {
        positionals->push_back(arg);
      } else if (!positional_(arg, i > 0 ? args[i - 1] : std::string(), error)) {
        return false;
      }
      continue;
    }
    if (doubleDashEnds_ && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" carries its value; a one-letter option's is the next argument.
    const bool isLong = arg.compare(0, 2, "--") == 0;
    // The first '=' splits, so "--a=b=c" is name "--a" with value "b=c". With npos the substr
    // below takes the whole argument, so "-e=V" is looked up under that full text.
    const size_t eq = isLong ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, eq);
    std::optional<std::string> inlineValue;
    if (eq != std::string::npos) inlineValue = arg.substr(eq + 1);

    if (auto stop = stops_.find(name); stop != stops_.end()) {
      stop->second();
      return true;
    }
    if (auto flag = flags_.find(name); flag != flags_.end()) {
      if (inlineValue) {
        *error = name + " takes no value";
        return false;
      }
      flag->second();
      continue;
    }
    if (auto optional = optionals_.find(name); optional != optionals_.end()) {
      if (!optional->second(inlineValue, error)) return false;
      continue;
    }
    auto value = values_.find(name);
    if (value == values_.end()) {
      *error = unknownText_ ? unknownText_(arg) : "unknown option " + name;
      return false;
    }
    // "--name=" has an inline value, the empty string, and so does not take the next argument.
    // Without '=' the next argument is taken whatever it looks like: "--a --b" gives --a the value
    // "--b".
    if (!inlineValue) {
      if (i + 1 == args.size()) {
        *error = name + " needs a value";
        return false;
      }
      inlineValue = args[++i];
    }
    if (!value->second(*inlineValue, error)) return false;
  }
  return true;
}

bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

OptionTable::Setter Positive(const std::string& name, double hi, double* out, double lo) {
  return [=](const std::string& text, std::string* error) {
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The empty test comes first because end is still null then. "12x" fails at 'x', and "inf" and
    // "nan" parse but are not finite.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || !(v > 0) || v < lo || v > hi) {
      std::ostringstream range;
      range << name << " needs a number ";
      if (lo > 0) {
        range << "from " << lo;
      } else {
        range << "above 0";
      }
      // As a double, a bound of 1000000 would print as "1e+06"; the cast prints its digits.
      range << " up to " << static_cast<long long>(hi) << ", not '" << text << "'";
      *error = range.str();
      return false;
    }
    *out = v;
    return true;
  };
}

OptionTable::Setter NumericIpv4(const std::string& name, std::string* out) {
  return [=](const std::string& text, std::string* error) {
    if (!IsNumericIpv4(text)) {
      *error = name + " needs a numeric IPv4 address such as 127.0.0.1, not '" + text + "'";
      return false;
    }
    *out = text;
    return true;
  };
}

}  // namespace zamu
