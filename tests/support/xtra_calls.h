// The module as a script reaches it through the stand-in host: one call, read or object each,
// its result printed or taken as a number. Shared by the test fixtures and the benchmarks.
#ifndef ZAMU_TESTS_SUPPORT_XTRA_CALLS_H_
#define ZAMU_TESTS_SUPPORT_XTRA_CALLS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/module_library.h"

namespace zamu {

// Calls a method as a script would (the arguments are taken over) and prints its result; the
// method's answer goes to *answer when given.
std::string CallPrinted(stage::Host& host, HostValue object, const std::string& method,
                        std::vector<HostValue> args = {}, MoaError* answer = nullptr);
// The integer a method leaves; none when it fails or leaves something else.
std::optional<int32_t> CallInteger(stage::Host& host, HostValue object, const std::string& method,
                                   std::vector<HostValue> args = {});
// Reads a property and prints it; "<error>" when the read fails.
std::string ReadPrinted(stage::Host& host, HostValue object, const std::string& property);
// The integer a property holds; none when the read fails or it holds something else.
std::optional<int32_t> ReadInteger(stage::Host& host, HostValue object,
                                   const std::string& property);
// A share of `value` for a call that takes over its arguments.
HostValue Shared(stage::Host& host, HostValue value);

}  // namespace zamu

#endif  // ZAMU_TESTS_SUPPORT_XTRA_CALLS_H_
