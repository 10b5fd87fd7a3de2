// Where TUIO packets come in: a UDP port (one packet a datagram) or a TCP port (packets with a
// 4-byte big-endian length before each, from any number of senders).
#ifndef ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_
#define ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/unique_fd.h"
#include "tools/tuio_bridge/event_loop.h"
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
};

class TuioInput : public ReadyHandler {
 public:
  TuioInput(EventLoop* loop, ListenAddress listen, PacketSink sink);
  ~TuioInput() override;

  bool Open(std::string* error);
  const ListenAddress& listen() const { return listen_; }
  uint16_t port() const { return port_; }
  std::string Describe() const { return zamu::Describe(listen_, port_); }

  void OnReady(uint32_t events) override;

 private:
  class TcpSender;
  void ReadDatagrams();
  void AcceptSenders();
  void DropSender(TcpSender* sender, const char* why);

  EventLoop* const loop_;
  const ListenAddress listen_;
  const PacketSink sink_;
  UniqueFd fd_;
  uint16_t port_ = 0;
  // UDP: room for kDatagramsPerCall datagrams of the largest size, taken in one call.
  std::vector<char> buffer_;
  std::list<std::unique_ptr<TcpSender>> senders_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TUIO_BRIDGE_TUIO_INPUT_H_
