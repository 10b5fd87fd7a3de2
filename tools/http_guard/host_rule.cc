/*
 * Decides whether a request's Host value names the server it reached. HostAllowed splits the value
 * with ParseHostHeader, compares the port, then tries the name as text and finally as a numeric
 * address. Both sides are normalised first, and IPv4 addresses are held in IPv6-mapped form, so
 * one 16-byte comparison covers both families. The functions share no state, and a value that
 * fails to parse is refused.
 */
#include "tools/http_guard/host_rule.h"

#include <algorithm>
#include <cctype>

#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace {

constexpr int kDefaultPort = 80;

std::optional<int> ParsePort(std::string_view digits) {
  // Five digits at most keep the sum below 100000, so the int cannot overflow. Leading zeros pass:
  // "00080" gives 80.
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
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char above 127 may become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

using sockets::Address16;

// A numeric address in its 16-byte form (IPv4 as mapped into IPv6), or nothing for a name.
std::optional<Address16> NumericAddress(const std::string& name) {
  if (std::optional<Address16> v6 = sockets::ParseIPv6(name)) return v6;
  uint32_t v4 = 0;  // host order
  if (!ParseIpv4(name, &v4)) return std::nullopt;
  Address16 mapped{};
  mapped[10] = 0xff;
  mapped[11] = 0xff;
  for (int i = 0; i < 4; ++i) mapped[12 + i] = static_cast<uint8_t>(v4 >> (24 - 8 * i));
  return mapped;
}

bool AllZeroBefore(const Address16& address, size_t end) {
  return std::all_of(address.begin(), address.begin() + end, [](uint8_t b) { return b == 0; });
}

bool IsMappedV4(const Address16& address) {
  return AllZeroBefore(address, 10) && address[10] == 0xff && address[11] == 0xff;
}

bool IsLoopback(const Address16& address) {
  if (IsMappedV4(address)) return address[12] == 127;
  return AllZeroBefore(address, 15) && address[15] == 1;  // ::1
}

bool IsWildcard(const Address16& address) {
  if (IsMappedV4(address)) {
    return address[12] == 0 && address[13] == 0 && address[14] == 0 && address[15] == 0;
  }
  return AllZeroBefore(address, 16);  // ::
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
    if (colon != std::string_view::npos) rest = value.substr(colon);
  }
  if (parsed.name.empty()) return std::nullopt;
  // What follows the name must be a colon and a valid port, so "[::1]x" and "localhost:" both
  // yield nothing.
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
  // A missing port counts as 80, so a plain "localhost" is refused by a server on 8080.
  if (parsed->port.value_or(kDefaultPort) != servedPort) return false;

  const std::string name = Normalised(parsed->name);
  std::string served = Normalised(servedHost);
  // ParseHostHeader has already taken the brackets off the header's name, so a served "[::1]" must
  // lose its own before the two can match.
  if (served.size() > 1 && served.front() == '[' && served.back() == ']') {
    served = served.substr(1, served.size() - 2);
  }
  if (name == "localhost" || name == served) return true;
  const std::optional<Address16> numeric = NumericAddress(name);
  if (!numeric) return false;
  if (IsLoopback(*numeric)) return true;
  const std::optional<Address16> servedNumeric = NumericAddress(served);
  // When the served host is itself a name, the only numeric addresses accepted are the loopback
  // ones above.
  if (!servedNumeric) return false;
  return IsWildcard(*servedNumeric) || *numeric == *servedNumeric;
}

}  // namespace http_guard
}  // namespace zamu
