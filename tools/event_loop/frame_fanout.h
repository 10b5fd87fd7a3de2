// One source's frame server: a TCP listener and every client connected to it. Each frame goes
// to every client; a client gets frames from the first one sent after it connected.
#ifndef ZAMU_TOOLS_EVENT_LOOP_FRAME_FANOUT_H_
#define ZAMU_TOOLS_EVENT_LOOP_FRAME_FANOUT_H_

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "tools/common/socket.h"
#include "tools/event_loop/acceptor.h"
#include "tools/event_loop/event_loop.h"

namespace zamu {

// The unsent frames every fanout of a bridge may hold together, in bytes.
class UnsentBudget {
 public:
  explicit UnsentBudget(size_t limit) : limit_(limit) {}
  bool Fits(size_t bytes) const { return used_ + bytes <= limit_; }
  void Take(size_t bytes) { used_ += bytes; }
  void Give(size_t bytes) { used_ -= bytes; }
  size_t used() const { return used_; }

 private:
  const size_t limit_;
  size_t used_ = 0;
};

// What a fanout may hold for its clients.
struct FanoutLimits {
  // Clients at once; further ones are refused.
  size_t maxClients = 64;
  // A client with this much unsent gets no further frames until it catches up: whole frames
  // are skipped, so its stream stays cut at frame boundaries. The same when the budget is
  // spent. A client with nothing unsent always gets the frame.
  size_t maxUnsentPerClient = 1 << 20;
  UnsentBudget* budget = nullptr;  // shared with the bridge's other fanouts; none if null
  // The kernel's send buffer of each client (0: the system's own, which grows to megabytes).
  // Frames wait in the fanout instead, where they are bounded and skipped whole.
  int clientSendBuffer = 256 << 10;
};

class FrameFanout : public ReadyHandler {
 public:
  // Told of every client that comes or goes, with its peer's address.
  using ClientNote = std::function<void(const std::string& what)>;

  // `warn` is told once of clients refused past the cap, and once of a lack of descriptors.
  FrameFanout(EventLoop* loop, ClientNote note, FanoutLimits limits = {},
              ClientNote warn = nullptr);
  ~FrameFanout() override;

  bool Listen(const std::string& address, uint16_t port, std::string* error);
  uint16_t port() const { return port_; }
  std::string address() const { return address_ + ":" + std::to_string(port_); }
  size_t clients() const { return clients_.size(); }
  // Frames not queued for a client that had too much unsent already.
  uint64_t skippedFrames() const { return skipped_; }
  // What the clients' unsent frames cost, in bytes.
  size_t heldBytes() const;
  uint64_t refusedClients() const { return acceptor_ ? acceptor_->refused() : 0; }
  uint64_t acceptPauses() const { return acceptor_ ? acceptor_->pauses() : 0; }

  void Send(const std::string& frame);

  void OnReady(uint32_t events) override;  // the listener: accepts

 private:
  class Client;
  void AddClient(Socket socket, const Ipv4Endpoint& peer);
  void Drop(Client* client, const char* why);

  EventLoop* const loop_;
  const ClientNote note_;
  const ClientNote warn_;
  const FanoutLimits limits_;
  Socket listener_;
  std::unique_ptr<Acceptor> acceptor_;  // made by Listen, which knows the address
  std::string address_;
  uint16_t port_ = 0;
  std::list<std::unique_ptr<Client>> clients_;
  uint64_t skipped_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_EVENT_LOOP_FRAME_FANOUT_H_
