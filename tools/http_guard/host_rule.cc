/*
 * Splits a Host header into name and port and checks both against the bound address. HostAllowed
 * refuses unparsable text first, then a wrong port, and only then compares names: as normalised
 * text and, failing that, as 16-byte addresses, so that two spellings of one address compare
 * equal. No name is looked up, so one that is neither localhost, nor the served name, nor numeric
 * is refused.
 */
#include "tools/http_guard/host_rule.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zamu {
namespace http_guard {
namespace {

constexpr int kDefaultPort = 80;

std::optional<int> ParsePort(std::string_view digits) {
  // Five digits at most keep the sum within 99999, so int cannot overflow. "00080" passes as 80; a
  // sixth digit is refused even when it is a leading zero.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

std::string Normalised(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text.back() == '.') text.pop_back();
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A numeric address in its 16-byte form (IPv4 as mapped into IPv6), or nothing for a name.
std::optional<in6_addr> NumericAddress(const std::string& name) {
  in6_addr v6{};
  if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) return v6;
  in_addr v4{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) != 1) return std::nullopt;
  in6_addr mapped{};
  mapped.s6_addr[10] = 0xff;
  mapped.s6_addr[11] = 0xff;
  std::memcpy(&mapped.s6_addr[12], &v4, sizeof v4);
  return mapped;
}

bool IsMappedV4(const in6_addr& address) { return IN6_IS_ADDR_V4MAPPED(&address); }

bool IsLoopback(const in6_addr& address) {
  if (IsMappedV4(address)) return address.s6_addr[12] == 127;
  return IN6_IS_ADDR_LOOPBACK(&address);
}

bool IsWildcard(const in6_addr& address) {
  if (IsMappedV4(address)) {
    return address.s6_addr[12] == 0 && address.s6_addr[13] == 0 && address.s6_addr[14] == 0 &&
           address.s6_addr[15] == 0;
  }
  return IN6_IS_ADDR_UNSPECIFIED(&address);
}

}  // namespace

std::optional<HostAndPort> ParseHostHeader(std::string_view value) {
  HostAndPort parsed;
  std::string_view rest;
  if (!value.empty() && value.front() == '[') {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parsed.name = std::string(value.substr(1, close - 1));
    rest = value.substr(close + 1);
  } else {
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos && value.find(':', colon + 1) != std::string_view::npos) {
      return std::nullopt;  // an IPv6 address without its brackets
    }
    parsed.name = std::string(value.substr(0, colon));
    // The colon stays in rest, so "name:" reaches ParsePort with no digits and is refused, while a
    // plain "name" leaves rest empty and the port unset.
    if (colon != std::string_view::npos) rest = value.substr(colon);
  }
  if (parsed.name.empty()) return std::nullopt;
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    parsed.port = ParsePort(rest.substr(1));
    if (!parsed.port) return std::nullopt;
  }
  return parsed;
}

bool HostAllowed(std::string_view hostHeader, std::string_view servedHost, int servedPort) {
  const std::optional<HostAndPort> parsed = ParseHostHeader(hostHeader);
  if (!parsed) return false;
  if (parsed->port.value_or(kDefaultPort) != servedPort) return false;

  const std::string name = Normalised(parsed->name);
  std::string served = Normalised(servedHost);
  // ParseHostHeader took the brackets off the header's name, so a served "[::1]" has to lose its
  // own before the two can match.
  if (served.size() > 1 && served.front() == '[' && served.back() == ']') {
    served = served.substr(1, served.size() - 2);
  }
  if (name == "localhost" || name == served) return true;
  const std::optional<in6_addr> numeric = NumericAddress(name);
  if (!numeric) return false;
  if (IsLoopback(*numeric)) return true;
  const std::optional<in6_addr> servedNumeric = NumericAddress(served);
  if (!servedNumeric) return false;
  return IsWildcard(*servedNumeric) ||
         std::memcmp(&*numeric, &*servedNumeric, sizeof(in6_addr)) == 0;
}

}  // namespace http_guard
}  // namespace zamu
