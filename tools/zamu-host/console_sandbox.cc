/*
 * Builds a session on its own host, clock and pair of string streams, and runs statements through
 * it until EndSession(), after which Run() answers false.
 */
#include "tools/zamu-host/console_sandbox.h"

namespace zamu {
namespace console {

ConsoleSandbox::ConsoleSandbox(const std::string& xtraPath) {
  if (!xtraPath.empty()) module_ = stage::ModuleLibrary::Load(xtraPath, host_, &loadError_);
  session_.emplace(host_, module_.get(), out_, errors_, clock_);
}

ConsoleSandbox::~ConsoleSandbox() {
  // The session was given the raw module pointer, so it has to go before the library is unloaded.
  EndSession();
  module_.reset();
}

bool ConsoleSandbox::Run(std::string_view statement) {
  if (!session_) return false;
  return session_->Run(statement, StatementSource{"statement", ++statements_});
}

void ConsoleSandbox::EndSession() { session_.reset(); }

std::string ConsoleSandbox::TakeOutput() {
  std::string text = out_.str();
  out_.str("");
  return text;
}

std::string ConsoleSandbox::TakeErrors() {
  std::string text = errors_.str();
  errors_.str("");
  return text;
}

}  // namespace console
}  // namespace zamu
