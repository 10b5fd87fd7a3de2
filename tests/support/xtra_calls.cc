/*
 * Wraps single host calls so that the caller gets a plain string or number and has no result
 * handle to free. A result is converted first and released afterwards, because it must be read
 * while its reference is still held.
 */
#include "tests/support/xtra_calls.h"

#include <utility>

namespace zamu {

std::string CallPrinted(stage::Host& host, HostValue object, const std::string& method,
                        std::vector<HostValue> args, MoaError* answer) {
  HostValue result = kEmptyValue;
  const MoaError code = host.CallMethod(object, method, std::move(args), &result);
  // A failed call is printed as well: the result is then whatever the call left there, or
  // kEmptyValue if it left nothing.
  if (answer != nullptr) *answer = code;
  std::string printed = host.Print(result);
  host.Release(result);
  return printed;
}

std::optional<int32_t> CallInteger(stage::Host& host, HostValue object, const std::string& method,
                                   std::vector<HostValue> args) {
  HostValue result = kEmptyValue;
  if (host.CallMethod(object, method, std::move(args), &result) != 0) return std::nullopt;
  const std::optional<int32_t> number = host.IntegerOf(result);
  host.Release(result);
  return number;
}

std::string ReadPrinted(stage::Host& host, HostValue object, const std::string& property) {
  HostValue out = kEmptyValue;
  if (host.ReadProperty(object, property, &out) != 0) return "<error>";
  std::string printed = host.Print(out);
  host.Release(out);
  return printed;
}

std::optional<int32_t> ReadInteger(stage::Host& host, HostValue object,
                                   const std::string& property) {
  HostValue out = kEmptyValue;
  if (host.ReadProperty(object, property, &out) != 0) return std::nullopt;
  const std::optional<int32_t> number = host.IntegerOf(out);
  host.Release(out);
  return number;
}

// The added reference is the one the call uses up, so the caller's own stays valid and still has
// to be released.
HostValue Shared(stage::Host& host, HostValue value) {
  host.AddRef(value);
  return value;
}

}  // namespace zamu
