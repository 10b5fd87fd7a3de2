// Which Host a request of a page on this machine may name: the rule against DNS rebinding, where
// a site the user visits makes its own name point at this machine and reads the page as its own
// origin. Such a request names the site, so answering only requests that name this server's
// address or a loopback name keeps other sites out. Every page a tool serves uses this rule.
#ifndef ZAMU_TOOLS_HTTP_GUARD_HOST_RULE_H_
#define ZAMU_TOOLS_HTTP_GUARD_HOST_RULE_H_

#include <optional>
#include <string>
#include <string_view>

namespace zamu {
namespace http_guard {

// A Host header split: the name (brackets of an IPv6 address removed) and the port, when given.
struct HostAndPort {
  std::string name;
  std::optional<int> port;
};

// "name", "name:port", "[v6]" or "[v6]:port"; nothing for anything else (an empty value, a bare
// IPv6 address, a port that is no number of 1 to 65535).
std::optional<HostAndPort> ParseHostHeader(std::string_view value);

// True when `hostHeader` names the origin served at `servedHost` (as bound) and `servedPort`:
// its name is "localhost", a loopback address (127.0.0.0/8, ::1) or `servedHost` itself (any
// numeric address when `servedHost` is a wildcard such as 0.0.0.0: a numeric origin cannot be
// rebound), and its port is `servedPort` (80 when the header gives none, as browsers do). Names
// are compared without case and without a final dot.
bool HostAllowed(std::string_view hostHeader, std::string_view servedHost, int servedPort);

}  // namespace http_guard
}  // namespace zamu

#endif  // ZAMU_TOOLS_HTTP_GUARD_HOST_RULE_H_
