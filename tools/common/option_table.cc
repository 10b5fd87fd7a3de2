#include "tools/common/option_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/common/host_port.h"

namespace zamu {
namespace {

bool Unknown(const std::string& name, std::string* error) {
  *error = "unknown option " + name;
  return false;
}

}  // namespace

bool OptionTable::Parse(const std::vector<std::string>& args, std::vector<std::string>* positionals,
                        std::string* error) const {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      if (auto shortFlag = flags_.find(arg); arg.size() == 2 && shortFlag != flags_.end()) {
        *shortFlag->second = true;  // a one-letter flag such as -v
        continue;
      }
      if (arg.size() > 1 && arg[0] == '-') return Unknown(arg, error);
      positionals->push_back(arg);
      continue;
    }
    size_t eq = arg.find('=');
    std::string name = arg.substr(0, eq);
    auto flag = flags_.find(name);
    if (flag != flags_.end()) {
      if (eq != std::string::npos) {
        *error = name + " takes no value";
        return false;
      }
      *flag->second = true;
      continue;
    }
    auto value = values_.find(name);
    if (value == values_.end()) return Unknown(name, error);
    std::string text;
    if (eq != std::string::npos) {
      text = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      text = args[++i];
    } else {
      *error = name + " needs a value";
      return false;
    }
    if (!value->second(text, error)) return false;
  }
  return true;
}

bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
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
    if (text.empty() || *end != '\0' || !std::isfinite(v) || !(v > 0) || v < lo || v > hi) {
      std::ostringstream range;
      range << name << " needs a number ";
      if (lo > 0) {
        range << "from " << lo;
      } else {
        range << "above 0";
      }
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
