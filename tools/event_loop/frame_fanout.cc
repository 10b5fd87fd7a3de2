#include "tools/event_loop/frame_fanout.h"

#include <deque>
#include <vector>

#include "tools/common/gathered_send.h"
#include "tools/common/listener.h"

namespace zamu {
namespace {

using SharedFrame = std::shared_ptr<const std::string>;

// What a queued frame costs beyond its bytes (its place in the queue, its shared count), so
// that many small frames are held to the bound as well.
constexpr size_t kQueuedFrameCost = 64;
// Frames handed to the kernel in one call.
constexpr int kFramesPerSend = 16;
// Reads of what a client sends (dropped) per readiness: a client sending without end must
// not hold the loop.
constexpr int kDrainsPerReadiness = 8;

SocketError LastError() { return ClassifySocketError(LastSocketError()); }

}  // namespace

class FrameFanout::Client : public ReadyHandler {
 public:
  Client(FrameFanout* owner, Socket socket, const Ipv4Endpoint& peer)
      : owner_(owner), socket_(std::move(socket)), peer_(EndpointText(peer)) {}
  ~Client() override {
    if (owner_->limits_.budget != nullptr) owner_->limits_.budget->Give(held_);
  }

  SocketHandle socket() const { return socket_.get(); }
  const std::string& peer() const { return peer_; }
  size_t held() const { return held_; }

  // Sends the frame, or queues what the socket did not take. `shared` is made from the frame
  // the first time a client needs a copy, and then shared by every client that queues it.
  // False when the client has gone.
  bool Queue(const std::string& frame, SharedFrame* shared) {
    if (queue_.empty()) {
      ptrdiff_t n = SendSome(socket_.get(), frame.data(), frame.size());
      if (n < 0) {
        const SocketError error = LastError();
        if (error != SocketError::kWouldBlock && error != SocketError::kInterrupted) return false;
      }
      size_t done = n < 0 ? 0 : static_cast<size_t>(n);
      if (done == frame.size()) return true;
      Push(frame, shared);
      frontSent_ = done;
      owner_->loop_->Modify(socket_.get(), Readiness::kReadable | Readiness::kWritable);
      return true;
    }
    const size_t cost = frame.size() + kQueuedFrameCost;
    UnsentBudget* budget = owner_->limits_.budget;
    if (held_ + cost > owner_->limits_.maxUnsentPerClient ||
        (budget != nullptr && !budget->Fits(cost))) {
      ++owner_->skipped_;
      return true;
    }
    Push(frame, shared);
    return true;
  }

  void OnReady(uint32_t events) override {
    if ((events & (Readiness::kReadable | Readiness::kHangUp | Readiness::kError)) != 0 &&
        !Drain()) {
      return owner_->Drop(this, "left");
    }
    if ((events & Readiness::kWritable) != 0 && !Flush()) return owner_->Drop(this, "left");
  }

 private:
  void Push(const std::string& frame, SharedFrame* shared) {
    if (*shared == nullptr) *shared = std::make_shared<const std::string>(frame);
    queue_.push_back(*shared);
    Hold(frame.size() + kQueuedFrameCost);
  }

  void Hold(size_t cost) {
    held_ += cost;
    if (owner_->limits_.budget != nullptr) owner_->limits_.budget->Take(cost);
  }

  void Release(size_t cost) {
    held_ -= cost;
    if (owner_->limits_.budget != nullptr) owner_->limits_.budget->Give(cost);
  }

  // Whatever a client sends is read and dropped, so that its end of stream is noticed.
  bool Drain() {
    char scratch[4096];
    for (int i = 0; i < kDrainsPerReadiness; ++i) {
      ptrdiff_t n = ReceiveSome(socket_.get(), scratch, sizeof scratch);
      if (n > 0) continue;
      if (n == 0) return false;
      const SocketError error = LastError();
      if (error == SocketError::kInterrupted) continue;
      return error == SocketError::kWouldBlock;
    }
    return true;
  }

  // Hands the kernel what it takes of the queue; a frame goes from the queue (and from memory,
  // once no client holds it) as soon as its last byte is sent.
  bool Flush() {
    while (!queue_.empty()) {
      SendPart parts[kFramesPerSend];
      int count = 0;
      size_t offered = 0;
      for (auto it = queue_.begin(); it != queue_.end() && count < kFramesPerSend; ++it) {
        const size_t skip = count == 0 ? frontSent_ : 0;
        parts[count] = {(*it)->data() + skip, (*it)->size() - skip};
        offered += parts[count].size;
        ++count;
      }
      ptrdiff_t n = SendGathered(socket_.get(), parts, count);
      if (n < 0) {
        const SocketError error = LastError();
        if (error == SocketError::kInterrupted) continue;
        return error == SocketError::kWouldBlock;
      }
      Advance(static_cast<size_t>(n));
      if (static_cast<size_t>(n) < offered) return true;  // the socket is full
    }
    owner_->loop_->Modify(socket_.get(), Readiness::kReadable);
    return true;
  }

  void Advance(size_t sent) {
    while (sent > 0) {
      const size_t left = queue_.front()->size() - frontSent_;
      if (sent < left) {
        frontSent_ += sent;
        return;
      }
      sent -= left;
      Release(queue_.front()->size() + kQueuedFrameCost);
      queue_.pop_front();
      frontSent_ = 0;
    }
  }

  FrameFanout* const owner_;
  Socket socket_;
  const std::string peer_;
  std::deque<SharedFrame> queue_;  // frames not yet sent whole
  size_t frontSent_ = 0;           // bytes of the first one already sent
  size_t held_ = 0;                // what the queue costs: its frames' bytes and kQueuedFrameCost
};

FrameFanout::FrameFanout(EventLoop* loop, ClientNote note, FanoutLimits limits, ClientNote warn)
    : loop_(loop), note_(std::move(note)), warn_(std::move(warn)), limits_(limits) {}

FrameFanout::~FrameFanout() {
  for (auto& client : clients_) loop_->Remove(client->socket());
  if (listener_.valid()) loop_->Remove(listener_.get());
}

bool FrameFanout::Listen(const std::string& address, uint16_t port, std::string* error) {
  listener_ = BindSocket(SocketType::kStream, address, &port, SocketMode::kNonBlocking, error,
                         {nullptr, "--port 0"});
  if (!listener_.valid()) return false;
  address_ = address;
  port_ = port;
  acceptor_ = std::make_unique<Acceptor>(loop_, "frame clients of " + this->address(),
                                         limits_.maxClients, [this](const std::string& text) {
                                           if (warn_) warn_(text);
                                         });
  return loop_->Add(listener_.get(), Readiness::kReadable, this);
}

void FrameFanout::OnReady(uint32_t) {
  acceptor_->TakeSome(
      listener_.get(), [this] { return clients_.size(); },
      [this](Socket socket, const Ipv4Endpoint& peer) { AddClient(std::move(socket), peer); });
}

void FrameFanout::AddClient(Socket socket, const Ipv4Endpoint& peer) {
  SetNoDelay(socket.get());
  if (limits_.clientSendBuffer > 0) SetSendBuffer(socket.get(), limits_.clientSendBuffer);
  auto client = std::make_unique<Client>(this, std::move(socket), peer);
  if (!loop_->Add(client->socket(), Readiness::kReadable, client.get())) return;
  note_("client " + client->peer() + " connected to " + address());
  clients_.push_back(std::move(client));
}

size_t FrameFanout::heldBytes() const {
  size_t held = 0;
  for (const auto& client : clients_) held += client->held();
  return held;
}

void FrameFanout::Send(const std::string& frame) {
  std::vector<Client*> gone;
  SharedFrame shared;
  for (auto& client : clients_) {
    if (!client->Queue(frame, &shared)) gone.push_back(client.get());
  }
  for (Client* client : gone) Drop(client, "left");
}

void FrameFanout::Drop(Client* client, const char* why) {
  note_("client " + client->peer() + " of " + address() + " " + why);
  loop_->Remove(client->socket());
  clients_.remove_if([client](const std::unique_ptr<Client>& c) { return c.get() == client; });
}

}  // namespace zamu
