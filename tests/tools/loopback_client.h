// A test's TCP client: connects to a server on a loopback address and reads what it sends,
// every read bounded by a time-out.
#ifndef ZAMU_TESTS_TOOLS_LOOPBACK_CLIENT_H_
#define ZAMU_TESTS_TOOLS_LOOPBACK_CLIENT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/tools/stream_cutter.h"

namespace zamu {

class LoopbackClient {
 public:
  LoopbackClient() = default;
  ~LoopbackClient() { Close(); }

  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connect(uint16_t port, const std::string& host = "127.0.0.1");
  void Close();

  enum class Read { kData, kEnd, kTimeout };  // kEnd: end of stream or a read error
  // Appends what has arrived to *bytes, waiting up to the time-out for something to come.
  Read Receive(std::string* bytes, std::chrono::milliseconds timeout);

  // Feeds the stream to cutter until it holds `frames` frames, faults or the stream ends.
  // Returns kData when it stopped at `frames` or at a fault.
  Read ReadFrames(StreamCutter* cutter, size_t frames, std::chrono::milliseconds timeout);

  size_t receives() const { return receives_; }  // reads that returned data

 private:
  int fd_ = -1;
  size_t receives_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_TOOLS_LOOPBACK_CLIENT_H_
