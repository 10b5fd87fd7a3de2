// What every request to the page server must pass before it is read further: a Host header
// that names this server (the Host rule every page a tool serves follows), the access token when
// one is asked for, and for the page's link an Origin of the server's own pages (a WebSocket is not
// bound by the browser's same-origin rule, so any site could open one to a loopback port
// otherwise).
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_REQUEST_GATE_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_REQUEST_GATE_H_

#include <string>
#include <string_view>

namespace zamu {
namespace touch {

enum class Refusal { kNone, kHost, kToken, kOrigin };
inline constexpr int kRefusalKinds = 4;

const char* RefusalText(Refusal refusal);  // "no valid token"

struct GateRequest {
  std::string_view target;  // "/link?t=..."
  std::string_view host;    // the Host header, empty when absent
  std::string_view origin;  // the Origin header, empty when absent
  bool upgrade = false;     // asks for a WebSocket
};

class RequestGate {
 public:
  // The server as bound (address and port); `token` empty: none is asked for.
  RequestGate(std::string servedHost, int servedPort, std::string token);

  Refusal Check(const GateRequest& request) const;
  bool needsToken() const { return !token_.empty(); }

 private:
  std::string servedHost_;
  int servedPort_;
  std::string token_;
};

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_REQUEST_GATE_H_
