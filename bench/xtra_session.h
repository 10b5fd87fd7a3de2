// The module as a script uses it: zamu.xtra loaded into the stand-in host, one VEV object whose
// events go to a C++ handler of a script object. Host thread only.
#ifndef ZAMU_BENCH_XTRA_SESSION_H_
#define ZAMU_BENCH_XTRA_SESSION_H_

#include <memory>
#include <string>

#include "host/moa_types.h"
#include "stage/host.h"
#include "stage/module_library.h"

namespace zamu {
namespace bench {

inline constexpr const char* kHandlerName = "onEvent";

class XtraSession {
 public:
  // Loads the module into `host` and makes the object; null with `error` set on failure.
  static std::unique_ptr<XtraSession> Create(stage::Host& host, const std::string& xtraPath,
                                             stage::ScriptHandler handler, std::string* error);
  ~XtraSession();  // disposes the object if still alive, then unloads

  XtraSession(const XtraSession&) = delete;
  XtraSession& operator=(const XtraSession&) = delete;

  // The script's results: Open answers 0 or -1, reactor_run the thread group or -1.
  int Open(const std::string& address);
  int ReactorRun();
  int ConnectionCount();  // CIDcount
  // Releases the object's last reference, which disposes it. Safe to call twice.
  void Dispose();

  stage::Host& host() { return host_; }
  HostValue script() const { return script_; }
  HostSymbol handler() { return host_.Intern(kHandlerName); }

 private:
  explicit XtraSession(stage::Host& host) : host_(host) {}

  stage::Host& host_;
  std::unique_ptr<stage::ModuleLibrary> module_;
  HostValue object_ = kEmptyValue;
  HostValue script_ = kEmptyValue;
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_XTRA_SESSION_H_
