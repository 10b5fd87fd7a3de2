// A listening socket on 127.0.0.1 that the fuzz target accepts from on its own thread, so each
// input's connection is accepted right after it was made, with no thread of its own.
#ifndef ZAMU_TESTS_FUZZ_LOOPBACK_LISTENER_H_
#define ZAMU_TESTS_FUZZ_LOOPBACK_LISTENER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zamu {
namespace fuzz {

class LoopbackListener {
 public:
  LoopbackListener();  // check ok()
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }

  // The next accepted connection, or -1 when none arrives before the deadline.
  int Accept(std::chrono::milliseconds deadline);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Writes all bytes in pieces of 1 to maxPiece bytes drawn from seed, one write each. False when
// the peer has gone (it may close on a fault before everything is written).
bool WriteInPieces(int fd, const uint8_t* data, size_t size, uint32_t seed, size_t maxPiece);

}  // namespace fuzz
}  // namespace zamu

#endif  // ZAMU_TESTS_FUZZ_LOOPBACK_LISTENER_H_
