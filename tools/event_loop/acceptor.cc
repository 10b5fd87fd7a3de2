#include "tools/event_loop/acceptor.h"

#include "tools/common/accept_error.h"
#include "tools/common/listener.h"

namespace zamu {
namespace {

// Connections taken (or refused) per readiness; the loop calls again while more wait.
constexpr int kAcceptsPerReadiness = 16;
// How long a listener rests when the process has no descriptor left: a client that goes, or
// one the user closes, gives one back.
constexpr auto kOutOfDescriptorsPause = std::chrono::milliseconds(100);

}  // namespace

Acceptor::Acceptor(EventLoop* loop, std::string what, size_t cap, Warn warn)
    : loop_(loop), what_(std::move(what)), cap_(cap), warn_(std::move(warn)) {}

void Acceptor::TakeSome(SocketHandle listener, const std::function<size_t()>& open,
                        const Take& take) {
  for (int i = 0; i < kAcceptsPerReadiness; ++i) {
    Ipv4Endpoint peer;
    int error = 0;
    Socket socket = AcceptConnection(listener, &peer, &error);
    if (!socket.valid()) {
      switch (ClassifyAcceptError(error)) {
        case AcceptError::kNoneWaiting:
          return;
        case AcceptError::kConnectionGone:
          continue;
        case AcceptError::kOutOfResources:
          if (pauses_++ == 0) {
            warn_(what_ + ": " + SocketErrorText(error) +
                  "; new connections wait until a descriptor is free");
          }
          loop_->Pause(listener, kOutOfDescriptorsPause);
          return;
      }
    }
    if (open() >= cap_) {
      if (refused_++ == 0) {
        warn_(what_ + ": " + std::to_string(cap_) +
              " at most; further ones are refused and counted");
      }
      continue;  // closed here: the peer sees its connection end at once
    }
    take(std::move(socket), peer);
  }
}

}  // namespace zamu
