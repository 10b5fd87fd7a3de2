// Standard input and error on POSIX: poll and read on descriptor 0, isatty.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/zamu-tracker/stream_input.h"

namespace zamu {
namespace {

class StandardStream : public StreamInput {
 public:
  InputWait Wait(SocketHandle stop, int timeoutMs) override {
    PollEntry entries[2] = {{stop, kPollIn, 0}, {STDIN_FILENO, kPollIn, 0}};
    const int n = PollSockets(entries, 2, timeoutMs);
    if (n == 0) return InputWait::kTimedOut;
    // The stop is looked at before the input, so it wins when both are ready; a failed poll (n <
    // 0) ends the wait the same way.
    if (n < 0 || entries[0].revents != 0) return InputWait::kStopped;
    // Reached with the stop quiet, so descriptor 0 has an event. A hang-up counts as ready too,
    // and Read then finds the end.
    return InputWait::kReady;
  }

  InputRead Read(char* into, size_t size, size_t* got, std::string* failure) override {
    const ssize_t n = ::read(STDIN_FILENO, into, size);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return InputRead::kBytes;
    }
    if (n == 0) return InputRead::kEnded;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return InputRead::kNotYet;
    *failure = std::strerror(errno);
    return InputRead::kFailed;
  }
};

}  // namespace

// `*live` is false for a regular file (`< frames.bin`) and when fstat fails; a pipe or a terminal
// gives true.
std::unique_ptr<StreamInput> StandardInput(bool* live) {
  struct stat info;
  *live = ::fstat(STDIN_FILENO, &info) == 0 && !S_ISREG(info.st_mode);
  return std::make_unique<StandardStream>();
}

bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace zamu
