#include "tools/tuio_bridge/tuio_input.h"

#include <cstring>

#include "tools/common/datagram.h"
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
  TcpSender(TuioInput* owner, Socket socket)
      : owner_(owner), socket_(std::move(socket)), lastHeard_(Clock::now()) {}
  SocketHandle socket() const { return socket_.get(); }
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
      ptrdiff_t n = ReceiveSome(socket_.get(), chunk, sizeof chunk);
      if (n > 0) {
        lastHeard_ = Clock::now();
        pending_.append(chunk, static_cast<size_t>(n));
        if (!Cut()) return owner_->DropSender(this, "sent a bad packet length");
        if (static_cast<size_t>(n) < sizeof chunk) return;  // the socket is empty
        continue;
      }
      const SocketError error = n < 0 ? ClassifySocketError(LastSocketError()) : SocketError::kNone;
      if (error == SocketError::kInterrupted) continue;
      if (error == SocketError::kWouldBlock) return;
      return owner_->DropSender(this, "left");
    }
  }

 private:
  // Hands every whole packet to the sink; false on a length no packet can have.
  bool Cut() {
    size_t at = 0;
    while (pending_.size() - at >= 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(pending_.data() + at);
      const uint32_t length =
          uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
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
  Socket socket_;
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
  for (auto& sender : senders_) loop_->Remove(sender->socket());
  if (socket_.valid()) loop_->Remove(socket_.get());
}

bool TuioInput::Open(std::string* error) {
  const bool udp = listen_.transport == ListenAddress::Transport::kUdp;
  port_ = listen_.port;
  socket_ =
      BindSocket(udp ? SocketType::kDatagram : SocketType::kStream, listen_.address, &port_,
                 SocketMode::kNonBlocking, error, {nullptr, udp ? "--listen 0" : "--listen tcp:0"});
  if (!socket_.valid()) return false;
  if (!udp) {
    acceptor_ = std::make_unique<Acceptor>(loop_, "TUIO senders of " + Describe(),
                                           limits_.maxTcpSenders, [this](const std::string& text) {
                                             if (sink_.warn) sink_.warn(text);
                                           });
  }
  return loop_->Add(socket_.get(), Readiness::kReadable, this);
}

void TuioInput::OnReady(uint32_t) {
  if (acceptor_ == nullptr) return ReadDatagrams();
  acceptor_->TakeSome(
      socket_.get(), [this] { return senders_.size(); },
      [this](Socket socket, const Ipv4Endpoint& peer) { AddSender(std::move(socket), peer); });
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

// Datagrams are taken kDatagramsPerCall at a time (one call each on Linux): a tracker's
// bundles cost one call each at most, and fewer when they queue up.
void TuioInput::ReadDatagrams() {
  constexpr size_t kSlot = kMaxPacket + 1;  // a byte more than a packet: a larger one is cut
  ReceivedDatagram taken[kDatagramsPerCall];
  for (int total = 0; total < kDatagramsPerReadiness;) {
    const int n = ReceiveDatagrams(socket_.get(), buffer_.data(), kSlot, taken, kDatagramsPerCall);
    for (int i = 0; i < n; ++i) {
      if (taken[i].cut || taken[i].size > kMaxPacket) {
        sink_.garbage();
      } else {
        sink_.packet(buffer_.data() + i * kSlot, taken[i].size);
      }
    }
    total += n;
    if (n < kDatagramsPerCall) return;  // the queue was empty; the next readiness says more
  }
}

void TuioInput::AddSender(Socket socket, const Ipv4Endpoint& peer) {
  auto sender = std::make_unique<TcpSender>(this, std::move(socket));
  if (!loop_->Add(sender->socket(), Readiness::kReadable, sender.get())) return;
  sink_.note("TUIO sender " + EndpointText(peer) + " connected to " + Describe());
  senders_.push_back(std::move(sender));
}

void TuioInput::DropSender(TcpSender* sender, const char* why) {
  sink_.note("a TUIO sender of " + Describe() + " " + why);
  loop_->Remove(sender->socket());
  senders_.remove_if([sender](const std::unique_ptr<TcpSender>& s) { return s.get() == sender; });
}

}  // namespace zamu
