// One source's frame server: a TCP listener and every client connected to it. Each frame goes
// to every client; a client gets frames from the first one sent after it connected.
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "tools/tuio_bridge/event_loop.h"
#include "tools/zamu-tracker/unique_fd.h"

namespace zamu {

class FrameFanout : public ReadyHandler {
 public:
  // Told of every client that comes or goes, with its peer's address.
  using ClientNote = std::function<void(const std::string& what)>;

  FrameFanout(EventLoop* loop, ClientNote note);
  ~FrameFanout() override;

  bool Listen(const std::string& address, uint16_t port, std::string* error);
  uint16_t port() const { return port_; }
  std::string address() const { return address_ + ":" + std::to_string(port_); }
  size_t clients() const { return clients_.size(); }
  // Frames not queued for a client that had too much unsent already.
  uint64_t skippedFrames() const { return skipped_; }

  void Send(const std::string& frame);

  void OnReady(uint32_t events) override;  // the listener: accepts

 private:
  class Client;
  void Drop(Client* client, const char* why);

  EventLoop* const loop_;
  const ClientNote note_;
  UniqueFd listener_;
  std::string address_;
  uint16_t port_ = 0;
  std::list<std::unique_ptr<Client>> clients_;
  uint64_t skipped_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_FRAME_FANOUT_H_
