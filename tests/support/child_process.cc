/*
 * Spawns a program with its stdout and stderr on pipes and gathers what it writes in out_ and
 * err_. ReadLine, WaitForError and WaitExit each hand Pump a condition and a deadline; Pump reads
 * both pipes whichever one is waited for, so a child does not stall on a full pipe that nobody
 * reads. Start comes before all of these. Once WaitExit has reaped the child it sets pid_ to -1,
 * which makes Signal and the destructor leave that process number alone.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

// The -1 makes a second call harmless and marks the stream as ended for Pump.
void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Drops the CR of every CRLF in text from `from` on (a CR at the end waits for the next read).
void DropCarriageReturns(std::string* text, size_t from) {
  // Text is compacted in place, with `to` falling one behind `i` for every CR dropped: "a\r\nb\r"
  // becomes "a\nb\r". A CR before any other character is kept.
  size_t to = from;
  for (size_t i = from; i < text->size(); ++i) {
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    (*text)[to++] = (*text)[i];
  }
  text->resize(to);
}

}  // namespace

ProgramUnderTest ProgramFromEnvironment(const char* variable, const std::string& native) {
  ProgramUnderTest under;
  const char* other = std::getenv(variable);
  if (other == nullptr || *other == '\0') {
    under.program = native;
    return under;
  }
  // Without an emulator the named program is spawned directly and emulated stays false, so its
  // output is left as it comes.
  under.program = other;
  const char* emulator = std::getenv("ZAMU_TEST_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') {
    std::istringstream words(emulator);
    std::vector<std::string> command;
    for (std::string word; words >> word;) command.push_back(word);
    // With the emulator given as "emu -q" and the program as p.exe, this gives program emu and
    // leading {-q, p.exe}.
    under.leading.assign(command.begin() + 1, command.end());
    under.leading.push_back(other);
    under.program = command[0];
    under.emulated = true;
  }
  return under;
}

std::vector<std::string> CommandWords(const ProgramUnderTest& program) {
  std::vector<std::string> words = {program.program};
  words.insert(words.end(), program.leading.begin(), program.leading.end());
  return words;
}

int MillisLeft(Clock::time_point deadline) {
  // Rounds up, so that 0.4 ms left gives 1 and poll sleeps instead of spinning on 0. A passed
  // deadline must not come out negative, which poll takes as no time limit.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void KillAndReap(pid_t pid) {
  // kill would take 0 as the caller's process group and -1 as every process it may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

ChildProcess::~ChildProcess() {
  KillAndReap(pid_);
  CloseFd(&outFd_);
  CloseFd(&errFd_);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies that adddup2 makes as
  // 1 and 2 do not carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The write ends close here whether or not the spawn worked: while this process held one, read
  // would never report the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (rc != 0) {
    // A failed posix_spawn leaves the pid unspecified. The read ends stay with the object, and the
    // destructor closes them.
    pid_ = -1;
    return false;
  }
  return true;
}

bool ChildProcess::Start(const ProgramUnderTest& program, const std::vector<std::string>& args) {
  std::vector<std::string> all = program.leading;
  all.insert(all.end(), args.begin(), args.end());
  crlf_ = program.emulated;
  return Start(program.program, all);
}

template <typename Done>
void ChildProcess::Pump(Clock::time_point deadline, Done done) {
  while (!done() && (outFd_ >= 0 || errFd_ >= 0)) {
    // poll skips a negative descriptor and sets its revents to 0, so an ended stream needs no
    // special case.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    int n = ::poll(fds, 2, MillisLeft(deadline));
    // The deadline is a fixed point in time, so a retry waits only for what is left of it.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    int* fdOf[2] = {&outFd_, &errFd_};
    std::string* textOf[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
      // A hang-up may come without POLLIN; read then returns 0 and the stream is closed below.
      if (fds[i].revents == 0) continue;
      char chunk[4096];
      ssize_t got = ::read(*fdOf[i], chunk, sizeof chunk);
      if (got > 0) {
        // Steps back one character, as the text held may end in a CR whose LF comes only now:
        // "ab\r" followed by "\ncd" is searched from 2 and becomes "ab\ncd".
        const size_t from = textOf[i]->empty() ? 0 : textOf[i]->size() - 1;
        textOf[i]->append(chunk, static_cast<size_t>(got));
        if (crlf_) DropCarriageReturns(textOf[i], from);
      } else if (got == 0 || errno != EINTR) {
        CloseFd(fdOf[i]);
      }
    }
  }
}

bool ChildProcess::ReadLine(std::string* line, std::chrono::milliseconds timeout) {
  auto hasLine = [this] { return out_.find('\n', lineStart_) != std::string::npos; };
  Pump(Clock::now() + timeout, hasLine);
  // Pump also returns at the end of output or at the deadline, so the condition is tested again. A
  // last line without a newline is not returned, but stays in out().
  if (!hasLine()) return false;
  size_t end = out_.find('\n', lineStart_);
  *line = out_.substr(lineStart_, end - lineStart_);
  lineStart_ = end + 1;
  return true;
}

bool ChildProcess::WaitForError(const std::string& text, size_t from,
                                std::chrono::milliseconds timeout) {
  auto found = [&] { return err_.find(text, from) != std::string::npos; };
  Pump(Clock::now() + timeout, found);
  return found();
}

bool ChildProcess::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

void ChildProcess::CloseOutput() { CloseFd(&outFd_); }

bool ChildProcess::WaitExit(std::chrono::milliseconds timeout, int* status) {
  if (pid_ <= 0) return false;
  const auto deadline = Clock::now() + timeout;
  // The condition never holds, so this reads until both pipes end or time runs out.
  Pump(deadline, [] { return false; });
  // The pipes end when the child exits; reaping may still take a moment.
  for (;;) {
    // Tried at least once before the deadline is looked at, so a child that has exited is reaped
    // even if Pump used up the whole time-out.
    pid_t done = ::waitpid(pid_, status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return true;
    }
    if (done < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    ::poll(nullptr, 0, 5);
  }
}

bool ChildProcess::StopWith(int signal, std::chrono::milliseconds timeout, int* status) {
  // A child that has exited but is not yet reaped still accepts a signal, so its status can be
  // collected below.
  if (!Signal(signal)) return false;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's runtime defers a signal's handler to the thread's next intercepted call,
  // and now and then loses it: with eight stop tests at once, a few in twenty left zamu-host in
  // its idle loop for good (gdb: the interrupt flag never set, no signal pending) while a
  // second signal ended it at once. Only there is the signal sent once more.
  if (WaitExit(std::chrono::milliseconds(5000), status)) return true;
  // The wait after this one has the full timeout again, so such a build may take 5000 ms longer
  // than the caller asked.
  if (!Signal(signal)) return false;
#endif
  return WaitExit(timeout, status);
}

namespace {

template <typename Program>
ProgramResult RunToItsEnd(const Program& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout) {
  ProgramResult result;
  ChildProcess child;
  if (!child.Start(program, args)) return result;
  int status = 0;
  // A child ended by a signal makes WaitExit true but not WIFEXITED, so exited stays false and
  // exitCode -1, as after a time-out.
  if (child.WaitExit(timeout, &status) && WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  // The output is copied after a time-out too; the child's destructor then kills the program.
  result.out = child.out();
  result.err = child.err();
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout) {
  return RunToItsEnd(program, args, timeout);
}

ProgramResult RunProgram(const ProgramUnderTest& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout) {
  return RunToItsEnd(program, args, timeout);
}

}  // namespace zamu
