/*
 * Sets up one scripted object in a host and tears it down again. Create loads the module, makes
 * the object and binds its handler; the other calls then reach the object by name through the
 * host.
 */
#include "bench/xtra_session.h"

#include <map>
#include <utility>
#include <vector>

#include "tests/support/xtra_calls.h"

namespace zamu {
namespace bench {

std::unique_ptr<XtraSession> XtraSession::Create(stage::Host& host, const std::string& xtraPath,
                                                 stage::ScriptHandler handler, std::string* error) {
  // The constructor is private, so make_unique can't be used. Each early return below destroys
  // this partly filled session through the destructor.
  std::unique_ptr<XtraSession> session(new XtraSession(host));
  session->module_ = stage::ModuleLibrary::Load(xtraPath, host, error);
  if (session->module_ == nullptr) return nullptr;
  MoaError made = 0;
  session->object_ = session->module_->New(&made);
  if (made != 0) {
    *error = "new failed with code " + std::to_string(made);
    return nullptr;
  }
  session->script_ = host.Script("receiver", {{kHandlerName, std::move(handler)}});
  host.AddRef(session->script_);  // WriteProperty takes one over
  if (host.WriteProperty(session->object_, "ScriptObject", session->script_) != 0 ||
      host.WriteProperty(session->object_, "OnData", host.Symbol(kHandlerName)) != 0) {
    *error = "the object refused ScriptObject or OnData";
    return nullptr;
  }
  return session;
}

XtraSession::~XtraSession() {
  Dispose();
  host_.Release(script_);
  // Last, because the object's code lives in the module.
  module_.reset();
}

int XtraSession::Open(const std::string& address) {
  // -1 also stands for a call that gave no integer.
  return CallInteger(host_, object_, "Open", {host_.String(address)}).value_or(-1);
}

int XtraSession::ReactorRun() { return CallInteger(host_, object_, "reactor_run").value_or(-1); }

int XtraSession::ConnectionCount() { return ReadInteger(host_, object_, "CIDcount").value_or(-1); }

void XtraSession::Dispose() {
  host_.Release(object_);
  // A second Dispose, such as the destructor's, then releases kEmptyValue, not the old reference
  // again.
  object_ = kEmptyValue;
}

}  // namespace bench
}  // namespace zamu
