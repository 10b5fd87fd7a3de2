// Standard input and error on Windows. Standard input is switched to binary (text mode would
// turn 0d 0a into 0a and end the stream at 1a). Only sockets can be waited on with the stop,
// so a pipe is looked into (PeekNamedPipe) between short waits on the stop; a file or a console
// is read as it comes. Standard error is a terminal when it is a console that takes escape
// sequences, turned on here (Windows 10 and later).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/zamu-tracker/stream_input.h"

namespace zamu {
namespace {

// How often a pipe is looked into while nothing has come: a stream at 1000 frames a second
// loses no more than this to the wait.
constexpr int kPipeLookMs = 1;

class StandardStream : public StreamInput {
 public:
  StandardStream(HANDLE handle, bool pipe) : handle_(handle), pipe_(pipe) {}

  InputWait Wait(SocketHandle stop, int timeoutMs) override {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
      PollEntry bell = {stop, kPollIn, 0};
      if (PollSockets(&bell, 1, 0) != 0) return InputWait::kStopped;
      if (!pipe_ || HasInput()) return InputWait::kReady;
      const ULONGLONG waited = ::GetTickCount64() - start;
      if (timeoutMs >= 0 && waited >= static_cast<ULONGLONG>(timeoutMs)) {
        return InputWait::kTimedOut;
      }
      // The stop ends this wait at once; a pipe's bytes within kPipeLookMs.
      PollSockets(&bell, 1, kPipeLookMs);
    }
  }

  InputRead Read(char* into, size_t size, size_t* got, std::string* failure) override {
    const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int n = ::_read(0, into, part);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return InputRead::kBytes;
    }
    if (n == 0) return InputRead::kEnded;
    *failure = std::strerror(errno);
    return InputRead::kFailed;
  }

 private:
  // Bytes wait in the pipe, or its writer has gone (then the read sees the end).
  bool HasInput() const {
    DWORD available = 0;
    if (!::PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr)) return true;
    return available > 0;
  }

  const HANDLE handle_;
  const bool pipe_;
};

}  // namespace

std::unique_ptr<StreamInput> StandardInput(bool* live) {
  ::_setmode(0, _O_BINARY);
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  const DWORD type = ::GetFileType(handle);
  *live = type != FILE_TYPE_DISK;
  return std::make_unique<StandardStream>(handle, type == FILE_TYPE_PIPE);
}

bool ErrorIsTerminal() {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace zamu
