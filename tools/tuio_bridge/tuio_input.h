// Where TUIO packets come in: a UDP port (one packet a datagram) or a TCP port (packets with a
// 4-byte big-endian length before each, from any number of senders).
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/socket.h"
#include "tools/event_loop/acceptor.h"
#include "tools/event_loop/event_loop.h"
#include "tools/tuio_bridge/listen_address.h"

namespace zamu {

struct PacketSink {
  // One packet; the bytes may be changed and are gone after the call.
  std::function<void(char* data, size_t size)> packet;
  // Bytes that make no packet: a datagram larger than any OSC packet over UDP, or a TCP
  // stream whose length prefix is out of bounds (the connection is then closed).
  std::function<void()> garbage;
  // A note for the verbose log: a TCP sender came or went.
  std::function<void(const std::string&)> note;
  // Told once of TCP senders refused past the cap, and once of a lack of descriptors.
  std::function<void(const std::string&)> warn;
};

struct InputLimits {
  size_t maxTcpSenders = 16;  // at once; further ones are refused
  // A TCP sender silent this long in the middle of a packet is let go: what it holds of the
  // packet would otherwise be held for ever.
  std::chrono::steady_clock::duration midPacketTimeout = std::chrono::seconds(2);
};

class TuioInput : public ReadyHandler {
 public:
  using Clock = std::chrono::steady_clock;

  TuioInput(EventLoop* loop, ListenAddress listen, PacketSink sink, InputLimits limits = {});
  ~TuioInput() override;

  bool Open(std::string* error);
  const ListenAddress& listen() const { return listen_; }
  uint16_t port() const { return port_; }
  std::string Describe() const { return zamu::Describe(listen_, port_); }

  void OnReady(uint32_t events) override;

  // When the first TCP sender silent in the middle of a packet is due to be let go.
  std::optional<Clock::time_point> NextDeadline() const;
  // Lets go of the TCP senders silent mid-packet for the time-out.
  void ExpireSilentSenders(Clock::time_point now);

  uint64_t refusedSenders() const { return acceptor_ ? acceptor_->refused() : 0; }
  uint64_t acceptPauses() const { return acceptor_ ? acceptor_->pauses() : 0; }
  uint64_t silentSenders() const { return silent_; }  // let go mid-packet

 private:
  class TcpSender;
  void ReadDatagrams();
  void AddSender(Socket socket, const Ipv4Endpoint& peer);
  void DropSender(TcpSender* sender, const char* why);

  EventLoop* const loop_;
  const ListenAddress listen_;
  const PacketSink sink_;
  const InputLimits limits_;
  std::unique_ptr<Acceptor> acceptor_;  // TCP only
  uint64_t silent_ = 0;
  Socket socket_;
  uint16_t port_ = 0;
  // UDP: room for kDatagramsPerCall datagrams of the largest size, taken in one call.
  std::vector<char> buffer_;
  std::list<std::unique_ptr<TcpSender>> senders_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_
