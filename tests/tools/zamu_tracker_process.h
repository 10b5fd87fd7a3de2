// Runs the zamu-tracker program for a test and learns its port from its "listening on" line.
// The program is the build's, or the one ZAMU_TRACKER_UNDER_TEST names (zamu-tracker.exe in
// the win32 suite, through the emulator ZAMU_TEST_EMULATOR names).
#ifndef ZAMU_TESTS_TOOLS_ZAMU_TRACKER_PROCESS_H_
#define ZAMU_TESTS_TOOLS_ZAMU_TRACKER_PROCESS_H_

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zamu {

// Generous, for sanitizer builds on a busy two-core machine; only failures wait this long.
inline constexpr std::chrono::milliseconds kPatience{60000};

inline const ProgramUnderTest kZamuTracker =
    ProgramFromEnvironment("ZAMU_TRACKER_UNDER_TEST", ZAMU_TRACKER_BINARY);

// How a test stops a server as Ctrl-C would: SIGTERM, a stop asked for (status 0); under
// Windows, which has no SIGTERM, Ctrl-C itself (status 130).
inline int StopSignal() { return kZamuTracker.emulated ? SIGINT : SIGTERM; }
inline int StatusAfterStop() { return kZamuTracker.emulated ? 128 + SIGINT : 0; }

// Runs `script` in /bin/sh with `args` as its first arguments and the words that start
// zamu-tracker after them ("$@" once the script has shifted its own away).
inline ProgramResult RunThroughShell(const std::string& script,
                                     const std::vector<std::string>& args) {
  ProgramUnderTest shell{"/bin/sh", {"-c", script, "sh"}, kZamuTracker.emulated};
  shell.leading.insert(shell.leading.end(), args.begin(), args.end());
  const std::vector<std::string> words = CommandWords(kZamuTracker);
  shell.leading.insert(shell.leading.end(), words.begin(), words.end());
  return RunProgram(shell, {}, kPatience);
}

class ZamuTrackerProcess {
 public:
  ZamuTrackerProcess() = default;
  // Stops a tracker still running (StopSignal); it must exit cleanly, which in sanitizer builds
  // also means it reported nothing.
  ~ZamuTrackerProcess() {
    int status = 0;
    if (!started_ || exited_ || child_.pid() <= 0) return;
    if (!child_.StopWith(StopSignal(), kPatience, &status)) {
      ADD_FAILURE() << "zamu-tracker did not stop on signal " << StopSignal();
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != StatusAfterStop()) {
      ADD_FAILURE() << "zamu-tracker ended with wait status " << status << ": " << child_.err();
    }
  }

  ZamuTrackerProcess(const ZamuTrackerProcess&) = delete;
  ZamuTrackerProcess& operator=(const ZamuTrackerProcess&) = delete;

  // Starts `zamu-tracker args...` and waits for it to listen. Without a --port of their own,
  // servers take a free port (the tools' default port would collide between tests).
  ::testing::AssertionResult Start(std::vector<std::string> args) {
    const bool serves = !args.empty() && (args[0] == "serve" || args[0] == "replay");
    bool portGiven = false;
    for (const std::string& arg : args) portGiven = portGiven || arg.rfind("--port", 0) == 0;
    if (serves && !portGiven) args.insert(args.begin() + 1, {"--port", "0"});
    if (!child_.Start(kZamuTracker, args)) return ::testing::AssertionFailure() << "spawn failed";
    started_ = true;
    std::string line;
    if (!child_.ReadLine(&line, kPatience)) {
      return ::testing::AssertionFailure() << "no port line; stderr: " << child_.err();
    }
    const std::string prefix = "listening on ";
    size_t colon = line.rfind(':');
    if (line.compare(0, prefix.size(), prefix) != 0 || colon == std::string::npos) {
      return ::testing::AssertionFailure() << "unexpected first line: " << line;
    }
    host_ = line.substr(prefix.size(), colon - prefix.size());
    port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
    return ::testing::AssertionSuccess();
  }

  uint16_t port() const { return port_; }
  pid_t pid() const { return child_.pid(); }
  const std::string& host() const { return host_; }
  std::string address() const { return host_ + ":" + std::to_string(port_); }
  bool Signal(int signal) { return child_.Signal(signal); }
  // Waits for the tracker to end.
  bool WaitExit(int* status) {
    exited_ = child_.WaitExit(kPatience, status);
    return exited_;
  }
  const std::string& err() const { return child_.err(); }

 private:
  ChildProcess child_;
  bool started_ = false, exited_ = false;
  std::string host_;
  uint16_t port_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_ZAMU_TRACKER_PROCESS_H_
