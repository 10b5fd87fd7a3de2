// What the bad-input tests share: every kind of value a script can pass, raw calls that show
// whether a record's result was left alone, and readers of the state a call may change.
#ifndef ZAMU_TESTS_RELIABILITY_BAD_INPUT_SESSION_H_
#define ZAMU_TESTS_RELIABILITY_BAD_INPUT_SESSION_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/reliability/xtra_session.h"

namespace zamu {
namespace reliability {

inline constexpr size_t kMegabyte = 1 << 20;

// One kind of argument; `make` gives a new value with one reference for the caller.
struct ArgumentKind {
  const char* name;
  std::function<HostValue()> make;
  // The text when the value is a string, the name when it is a symbol.
  std::optional<std::string> string;
  std::optional<std::string> symbol;
};

class BadInputSession : public XtraSession {
 protected:
  // Void, numbers, symbols, strings (empty, a property name, a megabyte), lists, a script
  // object and another VEV object.
  std::vector<ArgumentKind> EveryKind();

  // Calls `method` with args[0] empty and then `args` (borrowed). The record's result starts as
  // a sentinel that the test holds twice, so leaving it, overwriting it and releasing it can be
  // told apart. Answers the code; *result is the record's result as the call left it.
  struct RawCall {
    MoaError answer;
    HostValue result;
    bool resultUntouched;  // still the sentinel, with both references
    bool resultReleased;   // still the sentinel, released once by the call
  };
  RawCall CallRaw(HostValue object, const std::string& method, const std::vector<HostValue>& args,
                  bool noArgumentArray = false);
  // Releases what CallRaw left: a result it made, and the sentinel's remaining references.
  void Discard(const RawCall& call);

  // The handler that delivery now calls: the name of the symbol OnData holds (a refused
  // connection attempt queues the CMD 1 that is delivered to it).
  std::string DeliveredHandler(HostValue object);

 private:
  HostValue sentinel_ = kEmptyValue;
};

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_BAD_INPUT_SESSION_H_
