/*
 * Accepts clients on a listening socket and copies each frame to all of them from the event loop's
 * thread. A frame is first offered straight to the socket; what the kernel does not take waits in
 * that client's buffer, and write readiness is asked for only while something waits. Clients are
 * owned by the list, while the loop holds bare pointers to them, so each is removed from the loop
 * before it is destroyed.
 */
#include "tools/tuio_bridge/frame_fanout.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "tools/tuio_bridge/sockets.h"

namespace zamu {
namespace {

// A client with this much unsent gets no further frames until it catches up: whole frames are
// skipped, so its stream stays cut at frame boundaries.
constexpr size_t kMaxUnsent = 1 << 20;

// Gives "?:0" when the peer can no longer be asked.
std::string PeerOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  char text[INET_ADDRSTRLEN] = "?";
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  }
  return std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace

class FrameFanout::Client : public ReadyHandler {
 public:
  // fd_ is declared before peer_, so it already holds the socket when PeerOf reads it. The text is
  // kept because a lost peer cannot be looked up later.
  Client(FrameFanout* owner, UniqueFd fd)
      : owner_(owner), fd_(std::move(fd)), peer_(PeerOf(fd_.get())) {}

  int fd() const { return fd_.get(); }
  const std::string& peer() const { return peer_; }

  // False when the client has gone.
  bool Queue(const std::string& frame) {
    // Checked before the frame is added, so the backlog can pass the limit by part of one frame.
    // Skipping still returns true, as the client stays connected.
    if (unsent_.size() - sent_ > kMaxUnsent) {
      ++owner_->skipped_;
      return true;
    }
    if (sent_ == unsent_.size()) {
      unsent_.clear();
      sent_ = 0;
      ssize_t n = ::send(fd_.get(), frame.data(), frame.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      size_t done = n < 0 ? 0 : static_cast<size_t>(n);
      if (done == frame.size()) return true;
      // If 200 of 248 bytes were taken, the last 48 wait here, so the client still gets the whole
      // frame. EAGAIN and EINTR keep all of it.
      unsent_.assign(frame, done, std::string::npos);
      owner_->loop_->Modify(fd_.get(), EPOLLIN | EPOLLOUT);
      return true;
    }
    // Older bytes must leave first, so nothing is sent directly. EPOLLOUT is already on from when
    // the backlog began.
    unsent_ += frame;
    return true;
  }

  void OnReady(uint32_t events) override {
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 && !Drain()) {
      // Drop destroys this object, so nothing may touch it afterwards.
      return owner_->Drop(this, "left");
    }
    if ((events & EPOLLOUT) != 0 && !Flush()) return owner_->Drop(this, "left");
  }

 private:
  // Whatever a client sends is read and dropped, so that its end of stream is noticed.
  bool Drain() {
    char scratch[512];
    for (;;) {
      ssize_t n = ::recv(fd_.get(), scratch, sizeof scratch, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      // Only an emptied socket counts as still connected; 0 is the end of the stream.
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  bool Flush() {
    while (sent_ < unsent_.size()) {
      ssize_t n = ::send(fd_.get(), unsent_.data() + sent_, unsent_.size() - sent_, MSG_NOSIGNAL);
      if (n > 0) {
        sent_ += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;
      } else if (n < 0 && errno != EINTR) {
        return false;
      }
    }
    unsent_.clear();
    sent_ = 0;
    // The loop is level-triggered: with EPOLLOUT left on, an idle writable socket would wake it on
    // every turn.
    owner_->loop_->Modify(fd_.get(), EPOLLIN);
    return true;
  }

  FrameFanout* const owner_;
  UniqueFd fd_;
  const std::string peer_;
  std::string unsent_;
  size_t sent_ = 0;
};

FrameFanout::FrameFanout(EventLoop* loop, ClientNote note) : loop_(loop), note_(std::move(note)) {}

FrameFanout::~FrameFanout() {
  for (auto& client : clients_) loop_->Remove(client->fd());
  if (listener_.valid()) loop_->Remove(listener_.get());
}

bool FrameFanout::Listen(const std::string& address, uint16_t port, std::string* error) {
  listener_ = BindSocket(SOCK_STREAM, address, &port, error);
  if (!listener_.valid()) return false;
  address_ = address;
  port_ = port;
  return loop_->Add(listener_.get(), EPOLLIN, this);
}

void FrameFanout::OnReady(uint32_t) {
  for (;;) {
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) return;  // EAGAIN, or a connection that went before it was taken
    int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto client = std::make_unique<Client>(this, std::move(fd));
    // The loop's pointer stays good when the unique_ptr moves into the list. If Add fails, the
    // client is destroyed here and its socket closed, with no note.
    if (!loop_->Add(client->fd(), EPOLLIN, client.get())) continue;
    note_("client " + client->peer() + " connected to " + address());
    clients_.push_back(std::move(client));
  }
}

void FrameFanout::Send(const std::string& frame) {
  // Drop erases from clients_, so failed clients are collected first and dropped after the walk.
  std::vector<Client*> gone;
  for (auto& client : clients_) {
    if (!client->Queue(frame)) gone.push_back(client.get());
  }
  for (Client* client : gone) Drop(client, "left");
}

void FrameFanout::Drop(Client* client, const char* why) {
  note_("client " + client->peer() + " of " + address() + " " + why);
  loop_->Remove(client->fd());
  clients_.remove_if([client](const std::unique_ptr<Client>& c) { return c.get() == client; });
}

}  // namespace zamu
