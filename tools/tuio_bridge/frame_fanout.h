// One source's frame server: a TCP listener and every client connected to it. Each frame goes
// to every client; a client gets frames from the first one sent after it connected.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "tools/common/unique_fd.h"
#include "tools/tuio_bridge/event_loop.h"

namespace zamu {

// What a fanout may hold for its clients.
struct FanoutLimits {
  // A client with this much unsent gets no further frames until it catches up: whole frames
  // are skipped, so its stream stays cut at frame boundaries.
  size_t maxUnsentPerClient = 1 << 20;
  // The kernel's send buffer of each client (0: the system's own, which grows to megabytes).
  // Frames wait in the fanout instead, where they are bounded and skipped whole.
  int clientSendBuffer = 256 << 10;
};

class FrameFanout : public ReadyHandler {
 public:
  // Told of every client that comes or goes, with its peer's address.
  using ClientNote = std::function<void(const std::string& what)>;

  FrameFanout(EventLoop* loop, ClientNote note, FanoutLimits limits = {});
  ~FrameFanout() override;

  bool Listen(const std::string& address, uint16_t port, std::string* error);
  uint16_t port() const { return port_; }
  std::string address() const { return address_ + ":" + std::to_string(port_); }
  size_t clients() const { return clients_.size(); }
  // Frames not queued for a client that had too much unsent already.
  uint64_t skippedFrames() const { return skipped_; }
  // What the clients' unsent frames cost, in bytes.
  size_t heldBytes() const;

  void Send(const std::string& frame);

  void OnReady(uint32_t events) override;  // the listener: accepts

 private:
  class Client;
  void Drop(Client* client, const char* why);

  EventLoop* const loop_;
  const ClientNote note_;
  const FanoutLimits limits_;
  UniqueFd listener_;
  std::string address_;
  uint16_t port_ = 0;
  std::list<std::unique_ptr<Client>> clients_;
  uint64_t skipped_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_
