// Fuzz target: the console language of zamu-host. Each line of the input is one statement, run
// in a sandbox with the built xtra loaded. However odd the statements, the session ends with
// every value released, no fault seen by the stand-in host and no module object alive.
//
// The name `tracker` is a synthetic tracker this target starts, so objects open connections, run
// their network thread, deliver frames, list and tear down connections. Three kinds of statement
// are left out: an Open of anything but `tracker` (the fuzzer must not reach any other address),
// idle or run statements long enough to pass for a hang, and a ScriptObject set to anything
// that may hold a VEV object (two objects holding each other are a script's own leak, not the
// module's).
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/zamu-host/console_ast.h"
#include "tools/zamu-host/console_parser.h"
#include "tools/zamu-host/console_sandbox.h"

namespace zamu {
namespace fuzz {
namespace {

constexpr int64_t kMaxIdle = 2000;
constexpr double kMaxRunSeconds = 2;
// Opens per input: every connection leaves a loopback port waiting after its close, so a fast
// fuzzer must not make them without bound.
constexpr int kMaxOpens = 4;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "console: %s\n%s\n", what, detail.c_str());
  std::abort();
}

using console::Expr;
using console::Statement;

int CountOpens(const Expr* expr) {
  if (expr == nullptr) return 0;
  int opens = expr->kind == Expr::Kind::kMethodCall && console::Lowered(expr->text) == "open";
  opens += CountOpens(expr->target.get());
  for (const auto& item : expr->items) opens += CountOpens(item.get());
  return opens;
}

// True when every Open in the expression is handed the in-process tracker and nothing else.
bool OpensOnlyTheTracker(const Expr* expr) {
  if (expr == nullptr) return true;
  if (expr->kind == Expr::Kind::kMethodCall && console::Lowered(expr->text) == "open") {
    for (const auto& item : expr->items) {
      if (item->kind != Expr::Kind::kVariable || console::Lowered(item->text) != "tracker") {
        return false;
      }
    }
  }
  if (!OpensOnlyTheTracker(expr->target.get())) return false;
  for (const auto& item : expr->items) {
    if (!OpensOnlyTheTracker(item.get())) return false;
  }
  return true;
}

// True when the value cannot hold a VEV object: no variable but the printer, no new().
bool HoldsNoObject(const Expr* expr) {
  if (expr == nullptr) return true;
  if (expr->kind == Expr::Kind::kNew) return false;
  if (expr->kind == Expr::Kind::kVariable) return console::Lowered(expr->text) == "printer";
  if (expr->kind == Expr::Kind::kProperty || expr->kind == Expr::Kind::kMethodCall) return false;
  for (const auto& item : expr->items) {
    if (!HoldsNoObject(item.get())) return false;
  }
  return true;
}

// True when every call in the expression that can set a ScriptObject gets no object.
bool SetsNoObject(const Expr* expr) {
  if (expr == nullptr) return true;
  if (expr->kind == Expr::Kind::kMethodCall) {
    const std::string method = console::Lowered(expr->text);
    if (method == "setscriptobject" || method == "setat") {
      for (const auto& item : expr->items) {
        if (!HoldsNoObject(item.get())) return false;
      }
    }
  }
  if (!SetsNoObject(expr->target.get())) return false;
  for (const auto& item : expr->items) {
    if (!SetsNoObject(item.get())) return false;
  }
  return true;
}

bool IsRunnable(std::string_view text, int* opens) {
  Statement statement;
  console::ParseError error;
  if (!console::ParseStatement(text, &statement, &error)) return true;  // fails fast
  *opens += CountOpens(statement.target.get()) + CountOpens(statement.value.get());
  if (*opens > kMaxOpens) return false;
  switch (statement.kind) {
    case Statement::Kind::kIdle:
      return statement.count <= kMaxIdle;
    case Statement::Kind::kRun:
      return statement.seconds <= kMaxRunSeconds;
    case Statement::Kind::kPropertyWrite:
      if (console::Lowered(statement.name) == "scriptobject" &&
          !HoldsNoObject(statement.value.get())) {
        return false;
      }
      break;
    default:
      break;
  }
  return SetsNoObject(statement.target.get()) && SetsNoObject(statement.value.get()) &&
         OpensOnlyTheTracker(statement.target.get()) && OpensOnlyTheTracker(statement.value.get());
}

// One tracker for the whole run: zamu-tracker serve, a process of its own, so that its threads
// and what they allocate stay out of the fuzzer's per-input leak checks. Frames come quickly,
// so that short runs deliver some; every connection is made and closed on loopback. It ends
// with this process (at exit, or by the kernel when this process dies).
class TrackerProcess {
 public:
  ~TrackerProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  bool Start(std::string* error) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return Failed("no pipe", error);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      ::execl(ZAMU_TRACKER_PATH, "zamu-tracker", "serve", "--port", "0", "--fps", "500",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
      ::close(out[0]);
      return Failed("cannot fork", error);
    }
    // Its first line: "listening on ADDR:PORT".
    std::string line;
    char c;
    pollfd ready{out[0], POLLIN, 0};
    while (::poll(&ready, 1, 20000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string prefix = "listening on ";
    if (line.rfind(prefix, 0) != 0) return Failed("zamu-tracker did not start", error);
    address_ = line.substr(prefix.size());
    return true;
  }

  const std::string& address() const { return address_; }

 private:
  static bool Failed(const char* why, std::string* error) {
    *error = why;
    return false;
  }

  pid_t pid_ = -1;
  std::string address_;
};

TrackerProcess tracker;

bool TrackerAddress(std::string* address, std::string* error) {
  if (tracker.address().empty()) {
    *error = "no tracker";
    return false;
  }
  *address = tracker.address();
  return true;
}

void Run(std::string_view text) {
  console::ConsoleSandbox box(ZAMU_XTRA_PATH);
  if (box.module() == nullptr) Fail("xtra not loaded", box.load_error());
  box.session().environment().DefineName(
      "tracker", [](stage::Host& host, HostValue* value, std::string* error) {
        std::string address;
        if (!TrackerAddress(&address, error)) return false;
        *value = host.String(address);
        return true;
      });
  int opens = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view statement = text.substr(0, end);
    if (IsRunnable(statement, &opens)) box.Run(statement);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  box.EndSession();
  std::string faults;
  for (const std::string& fault : box.host().Faults()) faults += fault + "\n";
  if (!faults.empty()) Fail("host faults", faults);
  if (box.module()->CanUnloadNow() != 0) Fail("module objects alive after the session", "");
  if (box.host().LiveValues() != 0) Fail("values left alive after the session", "");
}

}  // namespace
}  // namespace fuzz
}  // namespace zamu

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  if (!zamu::fuzz::tracker.Start(&error)) {
    std::fprintf(stderr, "console: %s\n", error.c_str());
    std::abort();
  }
  // Keeps the xtra mapped from input to input: libFuzzer cannot follow an instrumented module
  // that is unloaded and loaded again.
  if (dlopen(ZAMU_XTRA_PATH, RTLD_NOW | RTLD_NODELETE) == nullptr) {
    std::fprintf(stderr, "console: %s\n", dlerror());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zamu::fuzz::Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
