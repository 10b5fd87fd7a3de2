// Where check and dump read a stream: a tracker's socket (portable), or standard input, and
// whether standard error is a terminal, each platform's way (standard_streams_posix.cc,
// standard_streams_win32.cc).
#ifndef ZAMU_TOOLS_ZAMU_TRACKER_STREAM_INPUT_H_
#define ZAMU_TOOLS_ZAMU_TRACKER_STREAM_INPUT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "tools/common/socket.h"

namespace zamu {

enum class InputWait { kReady, kStopped, kTimedOut };
enum class InputRead { kBytes, kNotYet, kEnded, kFailed };

class StreamInput {
 public:
  virtual ~StreamInput() = default;
  // Waits until bytes (or the end) can be read, `stop` turns readable or timeoutMs pass (-1: no
  // limit).
  virtual InputWait Wait(SocketHandle stop, int timeoutMs) = 0;
  // Reads what is there into `into`: kBytes with *got, kNotYet when nothing was after all,
  // kEnded at the end, kFailed with the reason in *failure.
  virtual InputRead Read(char* into, size_t size, size_t* got, std::string* failure) = 0;
};

// Reads a connected, non-blocking socket, which stays the caller's.
std::unique_ptr<StreamInput> SocketInput(SocketHandle socket);

// Standard input, its bytes as they are (binary on Windows). *live tells whether they arrive
// as they are made (a pipe, a socket, a terminal), so that their arrival times mean something;
// a file's do not.
std::unique_ptr<StreamInput> StandardInput(bool* live);

// Whether standard error is a terminal that shows a line rewritten in place (on Windows, a
// console that takes escape sequences, which this turns on).
bool ErrorIsTerminal();

}  // namespace zamu

#endif  // ZAMU_TOOLS_ZAMU_TRACKER_STREAM_INPUT_H_
