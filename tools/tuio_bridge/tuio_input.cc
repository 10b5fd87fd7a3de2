#include "tools/tuio_bridge/tuio_input.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "tools/common/listener.h"

namespace zamu {
namespace {

// The largest UDP payload, and so the largest packet either transport takes.
constexpr size_t kMaxPacket = 65507;
// Datagrams taken in one readiness before the loop looks at its other sockets, and in one
// system call.
constexpr int kDatagramsPerReadiness = 64;
constexpr int kDatagramsPerCall = 16;
// The same for a TCP sender: receives of up to kChunkBytes each.
constexpr int kReceivesPerReadiness = 8;
constexpr size_t kChunkBytes = 16384;

}  // namespace

// One TCP connection of a TUIO sender: cuts its stream into length-prefixed packets.
class TuioInput::TcpSender : public ReadyHandler {
 public:
  TcpSender(TuioInput* owner, Socket fd)
      : owner_(owner), fd_(std::move(fd)), lastHeard_(Clock::now()) {}
  int fd() const { return fd_.get(); }
  // When it is to be let go for silence mid-packet; none between packets.
  std::optional<Clock::time_point> deadline() const {
    if (pending_.empty()) return std::nullopt;
    return lastHeard_ + owner_->limits_.midPacketTimeout;
  }

  // A sender that sends without end must not hold the loop: at most kReceivesPerReadiness
  // receives, and the loop calls again while the socket stays readable.
  void OnReady(uint32_t) override {
    char chunk[kChunkBytes];
    for (int i = 0; i < kReceivesPerReadiness; ++i) {
      ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
      if (n > 0) {
        lastHeard_ = Clock::now();
        pending_.append(chunk, static_cast<size_t>(n));
        if (!Cut()) return owner_->DropSender(this, "sent a bad packet length");
        if (static_cast<size_t>(n) < sizeof chunk) return;  // the socket is empty
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      return owner_->DropSender(this, "left");
    }
  }

 private:
  // Hands every whole packet to the sink; false on a length no packet can have.
  bool Cut() {
    size_t at = 0;
    while (pending_.size() - at >= 4) {
      uint32_t length;
      std::memcpy(&length, pending_.data() + at, 4);
      length = ntohl(length);
      if (length == 0 || length > kMaxPacket) {
        owner_->sink_.garbage();
        return false;
      }
      if (pending_.size() - at - 4 < length) break;
      owner_->sink_.packet(pending_.data() + at + 4, length);
      at += 4 + length;
    }
    pending_.erase(0, at);
    return true;
  }

  TuioInput* const owner_;
  Socket fd_;
  std::string pending_;
  Clock::time_point lastHeard_;
};

TuioInput::TuioInput(EventLoop* loop, ListenAddress listen, PacketSink sink, InputLimits limits)
    : loop_(loop),
      listen_(std::move(listen)),
      sink_(std::move(sink)),
      limits_(limits),
      buffer_(kDatagramsPerCall * (kMaxPacket + 1)) {}

TuioInput::~TuioInput() {
  for (auto& sender : senders_) loop_->Remove(sender->fd());
  if (fd_.valid()) loop_->Remove(fd_.get());
}

bool TuioInput::Open(std::string* error) {
  const bool udp = listen_.transport == ListenAddress::Transport::kUdp;
  port_ = listen_.port;
  fd_ =
      BindSocket(udp ? SocketType::kDatagram : SocketType::kStream, listen_.address, &port_,
                 SocketMode::kNonBlocking, error, {nullptr, udp ? "--listen 0" : "--listen tcp:0"});
  if (!fd_.valid()) return false;
  if (!udp) {
    acceptor_ = std::make_unique<Acceptor>(loop_, "TUIO senders of " + Describe(),
                                           limits_.maxTcpSenders, [this](const std::string& text) {
                                             if (sink_.warn) sink_.warn(text);
                                           });
  }
  return loop_->Add(fd_.get(), Readiness::kReadable, this);
}

void TuioInput::OnReady(uint32_t) {
  if (acceptor_ == nullptr) return ReadDatagrams();
  acceptor_->TakeSome(
      fd_.get(), [this] { return senders_.size(); },
      [this](Socket fd, const sockaddr_in& peer) { AddSender(std::move(fd), peer); });
}

std::optional<TuioInput::Clock::time_point> TuioInput::NextDeadline() const {
  std::optional<Clock::time_point> next;
  for (const auto& sender : senders_) {
    auto due = sender->deadline();
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

void TuioInput::ExpireSilentSenders(Clock::time_point now) {
  std::vector<TcpSender*> silent;
  for (const auto& sender : senders_) {
    auto due = sender->deadline();
    if (due && *due <= now) silent.push_back(sender.get());
  }
  for (TcpSender* sender : silent) {
    ++silent_;
    DropSender(sender, "went silent in the middle of a packet");
  }
}

// One recvmmsg takes what has come, up to kDatagramsPerCall: a tracker's bundles cost one
// call each at most, and fewer when they queue up.
void TuioInput::ReadDatagrams() {
  constexpr size_t kSlot = kMaxPacket + 1;  // a byte more than a packet: a larger one is cut
  iovec parts[kDatagramsPerCall];
  mmsghdr messages[kDatagramsPerCall];
  for (int i = 0; i < kDatagramsPerCall; ++i) {
    parts[i] = {buffer_.data() + i * kSlot, kSlot};
    messages[i] = {};
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  for (int taken = 0; taken < kDatagramsPerReadiness;) {
    int n = ::recvmmsg(fd_.get(), messages, kDatagramsPerCall, MSG_DONTWAIT, nullptr);
    if (n <= 0) return;  // EAGAIN: all taken (or an error the next readiness reports again)
    for (int i = 0; i < n; ++i) {
      const size_t size = messages[i].msg_len;
      if ((messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 || size > kMaxPacket) {
        sink_.garbage();
      } else {
        sink_.packet(buffer_.data() + i * kSlot, size);
      }
    }
    taken += n;
    if (n < kDatagramsPerCall) return;  // the queue was empty; the next readiness says more
  }
}

void TuioInput::AddSender(Socket fd, const sockaddr_in& peer) {
  auto sender = std::make_unique<TcpSender>(this, std::move(fd));
  if (!loop_->Add(sender->fd(), Readiness::kReadable, sender.get())) return;
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  sink_.note("TUIO sender " + std::string(text) + ":" + std::to_string(ntohs(peer.sin_port)) +
             " connected to " + Describe());
  senders_.push_back(std::move(sender));
}

void TuioInput::DropSender(TcpSender* sender, const char* why) {
  sink_.note("a TUIO sender of " + Describe() + " " + why);
  loop_->Remove(sender->fd());
  senders_.remove_if([sender](const std::unique_ptr<TcpSender>& s) { return s.get() == sender; });
}

}  // namespace zamu
