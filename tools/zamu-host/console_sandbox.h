// A whole console in a box: a stand-in host, optionally the xtra loaded into it, a session
// whose output is collected, and a clock on which `run` takes no real time. For tests and for
// fuzzing the console language: feed it statement texts and look at what came out.
//
//   console::ConsoleSandbox box;            // no xtra: new() fails, the rest works
//   box.Run("put [#a: 1, #b: 2.5]");
//   box.TakeOutput() == "-- [#a: 1, #b: 2.5000]\n"
#ifndef ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SANDBOX_H_
#define ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SANDBOX_H_

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "stage/host.h"
#include "stage/module_library.h"
#include "tools/zamu-host/console_session.h"
#include "tools/zamu-host/idle_pacer.h"

namespace zamu {
namespace console {

// Virtual time: sleeping moves it on at once. Never interrupted.
class InstantIdleClock : public IdleClock {
 public:
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint when) override {
    if (when > now_) now_ = when;
  }
  bool Interrupted() override { return false; }

 private:
  TimePoint now_{};
};

class ConsoleSandbox {
 public:
  // With an empty path no xtra is loaded; load_error() tells why a given one was not.
  explicit ConsoleSandbox(const std::string& xtraPath = "");
  ~ConsoleSandbox();  // ends the session (disposing its objects), then unloads the xtra

  // Runs one statement; its statement number counts up from 1.
  bool Run(std::string_view statement);
  // Ends the session now (as the destructor would), so a test can check what was left.
  void EndSession();

  std::string TakeOutput();
  std::string TakeErrors();

  stage::Host& host() { return host_; }
  stage::ModuleLibrary* module() { return module_.get(); }
  const std::string& load_error() const { return loadError_; }
  Session& session() { return *session_; }

 private:
  stage::Host host_;
  std::string loadError_;
  std::unique_ptr<stage::ModuleLibrary> module_;
  std::ostringstream out_;
  std::ostringstream errors_;
  InstantIdleClock clock_;
  std::optional<Session> session_;
  int statements_ = 0;
};

}  // namespace console
}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_HOST_CONSOLE_SANDBOX_H_
