#include "tools/synthetic_tracker/stream_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/common/accept_error.h"
#include "tools/common/listener.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

// A client that fell further behind than this (a stalled reader, a busy machine) picks up at
// the current time instead of getting a burst of overdue frames.
constexpr auto kMaxLag = std::chrono::milliseconds(100);

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// One client's socket as its sender sees it: waits and writes end early when the server stops
// (the wake descriptor turns readable) or when the client has gone.
class ClientLink {
 public:
  ClientLink(int socket, int wake) : socket_(socket), wake_(wake) {}

  // False when the server stops or the client goes before `when`.
  bool WaitUntil(Clock::time_point when) {
    for (;;) {
      auto now = Clock::now();
      if (now >= when) return true;
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when - now).count();
      timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      if (!Poll(0, &timeout)) return false;
    }
  }

  // False when the server stops or the client goes before all bytes are written.
  bool Send(const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::send(socket_, data, size, MSG_NOSIGNAL);
      if (n > 0) {
        data += n;
        size -= static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!Poll(POLLOUT, nullptr)) return false;
      } else if (n < 0 && errno != EINTR) {
        return false;
      }
    }
    return true;
  }

  // Ends the stream after what was sent. Input still unread would make the close reset the
  // connection, which can cost the client the last bytes, so it is read first.
  void Finish() {
    ::shutdown(socket_, SHUT_WR);
    DrainInput();
  }

 private:
  // Waits for the socket to be ready for `events`, for input, or for the time-out. Whatever the
  // client sends is read and dropped, so that its end of stream is noticed. False on stop or
  // when the client has gone.
  bool Poll(short events, const timespec* timeout) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {socket_, static_cast<short>(events | POLLIN), 0}};
    int n = ::ppoll(fds, 2, timeout, nullptr);
    if (n < 0) return errno == EINTR;
    if (fds[0].revents != 0) {
      stopping_ = true;
      return false;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return DrainInput();
    return true;
  }

  bool DrainInput() {
    char scratch[512];
    for (;;) {
      ssize_t n = ::recv(socket_, scratch, sizeof scratch, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  int socket_;
  int wake_;
  bool stopping_ = false;

 public:
  bool stopping() const { return stopping_; }  // a wait ended because the server stops
};

std::string PeerText(const sockaddr_in& peer) {
  char host[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace

StreamServer::StreamServer(StreamServerOptions options, StreamSourceFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

StreamServer::~StreamServer() { Stop(); }

std::string StreamServer::address() const {
  return options_.bindAddress + ":" + std::to_string(port_);
}

bool StreamServer::Start(std::string* error) {
  uint16_t port = options_.port;
  UniqueFd listener = BindSocket(SOCK_STREAM, options_.bindAddress, &port, SocketMode::kBlocking,
                                 error, {"bind", nullptr, &portInUse_});
  if (!listener.valid()) return false;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = ErrnoText("pipe");
    return false;
  }
  wakeRead_.Reset(wake[0]);
  wakeWrite_.Reset(wake[1]);
  port_ = port;
  listener_ = std::move(listener);
  acceptThread_ = std::thread(&StreamServer::AcceptLoop, this);
  return true;
}

void StreamServer::Stop() {
  if (!acceptThread_.joinable()) return;
  char byte = 0;
  while (::write(wakeWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
  }
  acceptThread_.join();
  listener_.Reset();
  for (Client& client : clients_) client.thread.join();
  clients_.clear();
}

void StreamServer::AcceptLoop() {
  uint64_t connection = 0;
  uint64_t outOfResources = 0;  // accepts that failed for want of descriptors or memory
  for (;;) {
    pollfd fds[2] = {{wakeRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    ReapFinishedClients();
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    UniqueFd socket(::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                              SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!socket.valid()) {
      // Out of descriptors or memory: back off a little instead of spinning on the listener.
      const int error = errno;
      if (ClassifyAcceptError(error) == AcceptError::kOutOfResources) {
        if (outOfResources++ == 0 && options_.log) {
          options_.log(std::string("cannot take a client: ") + std::strerror(error) +
                       "; new clients wait until a descriptor is free");
        }
        pollfd wakeOnly = {wakeRead_.get(), POLLIN, 0};
        ::poll(&wakeOnly, 1, 100);
      }
      continue;
    }
    int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    clients_.emplace_back();
    Client* client = &clients_.back();
    client->thread = std::thread(&StreamServer::ServeClient, this, std::move(socket), connection++,
                                 client, PeerText(peer));
  }
}

void StreamServer::ReapFinishedClients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (it->done.load(std::memory_order_acquire)) {
      it->thread.join();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void StreamServer::ServeClient(UniqueFd socket, uint64_t connection, Client* client,
                               std::string peer) {
  ClientLink link(socket.get(), wakeRead_.get());
  const auto& log = options_.log;
  uint64_t stepsSent = 0, bytesSent = 0;
  if (log) log("client " + peer + " connected");
  std::unique_ptr<StreamSource> source = factory_(connection);
  auto origin = Clock::now();
  StreamStep step, next;
  bool have = source->Next(&step);
  bool haveNext = have && source->Next(&next);
  while (have) {
    auto due = origin + step.at;
    if (!link.WaitUntil(due)) break;
    auto lag = Clock::now() - due;
    if (lag > kMaxLag) {
      origin += lag;
      due += lag;
    }
    bool sent;
    if (options_.drip) {
      auto span = haveNext ? next.at - step.at : std::chrono::microseconds(0);
      const size_t size = step.bytes.size();
      sent = true;
      for (size_t i = 0; sent && i < size; ++i) {
        sent = link.WaitUntil(due + span * static_cast<int64_t>(i) / static_cast<int64_t>(size)) &&
               link.Send(&step.bytes[i], 1);
      }
    } else {
      sent = link.Send(step.bytes.data(), step.bytes.size());
    }
    if (!sent) break;
    ++stepsSent;
    if (log && !step.note.empty()) {
      log("client " + peer + ": " + step.note + " sent as frame " + std::to_string(stepsSent) +
          ", bytes " + std::to_string(bytesSent) + "-" +
          std::to_string(bytesSent + step.bytes.size() - 1));
    }
    bytesSent += step.bytes.size();
    step = std::move(next);
    have = haveNext;
    haveNext = have && source->Next(&next);
    if (!have) link.Finish();
  }
  socket.Reset();
  if (log) {
    const char* why = !have             ? "the stream ended"
                      : link.stopping() ? "the server stopped"
                                        : "the client left";
    log("client " + peer + " gone after " + std::to_string(stepsSent) +
        (stepsSent == 1 ? " frame, " : " frames, ") + std::to_string(bytesSent) +
        " bytes sent: " + why);
  }
  client->done.store(true, std::memory_order_release);
}

}  // namespace zamu
