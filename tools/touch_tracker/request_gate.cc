/*
 * Runs its tests in a fixed order, Host, then token, then Origin, and returns the first that
 * fails, so a request with several faults is counted under one reason.
 */
#include "tools/touch_tracker/request_gate.h"

#include "tools/http_guard/host_rule.h"
#include "tools/touch_tracker/access_token.h"

namespace zamu {
namespace touch {

const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone:
      return "none";
    case Refusal::kHost:
      return "a Host that is not this server";
    case Refusal::kToken:
      return "no valid token";
    case Refusal::kOrigin:
      return "a link from another origin";
  }
  return "?";
}

RequestGate::RequestGate(std::string servedHost, int servedPort, std::string token)
    : servedHost_(std::move(servedHost)), servedPort_(servedPort), token_(std::move(token)) {}

Refusal RequestGate::Check(const GateRequest& request) const {
  if (!http_guard::HostAllowed(request.host, servedHost_, servedPort_)) return Refusal::kHost;
  if (!token_.empty() && !TokenMatches(QueryValue(request.target, "t"), token_)) {
    return Refusal::kToken;
  }
  // Plain GETs skip this test. An absent Origin is the empty string, which never equals the
  // expected value, so an upgrade without one is refused.
  if (request.upgrade && request.origin != "http://" + std::string(request.host)) {
    return Refusal::kOrigin;
  }
  return Refusal::kNone;
}

}  // namespace touch
}  // namespace zamu
