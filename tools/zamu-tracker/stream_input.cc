/*
 * Reads a tracker's stream from a socket the caller owns. Wait polls the socket together with the
 * stop handle, and Read then takes what has come and sorts the outcome into bytes, nothing yet,
 * end or failure.
 */
#include "tools/zamu-tracker/stream_input.h"

namespace zamu {
namespace {

class SocketStream : public StreamInput {
 public:
  explicit SocketStream(SocketHandle socket) : socket_(socket) {}

  InputWait Wait(SocketHandle stop, int timeoutMs) override {
    PollEntry entries[2] = {{stop, kPollIn, 0}, {socket_, kPollIn, 0}};
    const int n = PollSockets(entries, 2, timeoutMs);
    if (n == 0) return InputWait::kTimedOut;
    // With both ready the stop wins, so a busy stream can't hold it off; a failed poll is reported
    // as a stop too.
    if (n < 0 || entries[0].revents != 0) return InputWait::kStopped;
    return InputWait::kReady;
  }

  InputRead Read(char* into, size_t size, size_t* got, std::string* failure) override {
    const ptrdiff_t n = ReceiveSome(socket_, into, size);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return InputRead::kBytes;
    }
    if (n == 0) return InputRead::kEnded;
    // Fetched right after the failed receive, before another call can replace it.
    const int error = LastSocketError();
    const SocketError kind = ClassifySocketError(error);
    if (kind == SocketError::kWouldBlock || kind == SocketError::kInterrupted) {
      return InputRead::kNotYet;
    }
    *failure = SocketErrorText(error);
    return InputRead::kFailed;
  }

 private:
  const SocketHandle socket_;
};

}  // namespace

std::unique_ptr<StreamInput> SocketInput(SocketHandle socket) {
  return std::make_unique<SocketStream>(socket);
}

}  // namespace zamu
