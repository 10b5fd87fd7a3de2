// One tracker the relay reads: a connection that is made again whenever it is lost. The bytes
// are cut into frames with the module's own frame cutter; a broken frame closes the connection
// as it would the module's. A connection that closes, breaks or stays silent is dropped and
// tried again after a pause that doubles with every attempt that brings no frame.
#ifndef ZAMU_TOOLS_TRACKER_RELAY_RELAY_SOURCE_H_
#define ZAMU_TOOLS_TRACKER_RELAY_RELAY_SOURCE_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/socket.h"
#include "tools/event_loop/event_loop.h"
#include "tracker/buffer_basic.h"
#include "tracker/frame_cutter.h"
#include "tracker/tracker_event.h"

namespace zamu {

using RelayClock = std::chrono::steady_clock;

// What a source tells the relay. Called on the relay's thread, from the source's handlers.
class RelaySourceOwner {
 public:
  virtual ~RelaySourceOwner() = default;
  // A well-formed frame, with its arrival time; the samples may be changed.
  virtual void OnSourceFrame(size_t index, std::vector<BlobSample>* samples,
                             RelayClock::time_point arrival) = 0;
  // A connection that had opened is gone: whatever the source showed is gone with it.
  virtual void OnSourceLost(size_t index) = 0;
  // A line for the verbose log.
  virtual void Note(const std::string& text) = 0;
};

struct RelaySourceTotals {
  uint64_t connections = 0, frames = 0, faults = 0, silences = 0;
};

class RelaySource : public ReadyHandler {
 public:
  // The first and the longest pause before a connection is tried again.
  static constexpr std::chrono::milliseconds kFirstPause{100};
  static constexpr std::chrono::milliseconds kLongestPause{5000};

  RelaySource(EventLoop* loop, RelaySourceOwner* owner, size_t index, std::string host,
              uint16_t port, RelayClock::duration silence);
  ~RelaySource() override;

  RelaySource(const RelaySource&) = delete;
  RelaySource& operator=(const RelaySource&) = delete;

  std::string address() const { return host_ + ":" + std::to_string(port_); }
  const RelaySourceTotals& totals() const { return totals_; }

  // When OnTimer is due next: the next attempt, the end of a connect's time-out, or the moment
  // a silent connection counts as lost.
  RelayClock::time_point due() const;
  void OnTimer(RelayClock::time_point now);

  void OnReady(uint32_t events) override;

 private:
  enum class State { kWaiting, kConnecting, kConnected };
  struct CutSink;

  void TryConnect(RelayClock::time_point now);
  void Opened(RelayClock::time_point now);
  // Closes the connection and plans the next attempt.
  void Drop(const std::string& why);
  // False once the connection is to be dropped; *why says why.
  bool ReadAvailable(std::string* why);

  EventLoop* const loop_;
  RelaySourceOwner* const owner_;
  const size_t index_;
  const std::string host_;
  const uint16_t port_;
  const RelayClock::duration silence_;

  State state_ = State::kWaiting;
  Socket socket_;
  RelayClock::time_point due_;  // the next attempt, the connect's end, or silence's end
  RelayClock::duration pause_ = kFirstPause;
  bool framed_ = false;  // this connection brought a frame
  std::unique_ptr<BUFFER_BASIC> buffer_;
  std::unique_ptr<FrameCutter> cutter_;
  std::vector<BlobSample> frame_;
  std::vector<uint8_t> chunk_;
  std::string fault_;  // why the cutter closed the stream
  RelaySourceTotals totals_;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TRACKER_RELAY_RELAY_SOURCE_H_
