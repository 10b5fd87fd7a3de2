// The baseline network thread: one thread that polls its connections and reads each with the
// plain frame cutter. Frames go to a sink on that thread.
#ifndef ZAMU_BENCH_PLAIN_RECEIVER_H_
#define ZAMU_BENCH_PLAIN_RECEIVER_H_

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench/loopback.h"
#include "bench/plain_frame_cutter.h"

namespace zamu {
namespace bench {

class PlainReceiver {
 public:
  // connection is the index of the connection in the order they were added.
  using FrameSink = std::function<void(size_t connection, const uint8_t* frame, size_t bytes)>;

  explicit PlainReceiver(FrameSink sink = nullptr);
  ~PlainReceiver();  // Stop

  PlainReceiver(const PlainReceiver&) = delete;
  PlainReceiver& operator=(const PlainReceiver&) = delete;

  // Before Start only.
  void Add(Socket connection);
  // Starts the thread; false when it could not be set up.
  bool Start();
  // Wakes the thread, waits for it and closes every connection. Safe to call twice.
  void Stop();

  pid_t thread_id() const { return threadId_.load(); }  // 0 until the thread runs
  // Totals over every connection so far; any thread may ask while the receiver runs.
  uint64_t bytes() const;
  uint64_t frames() const;

 private:
  struct Connection {
    Socket socket;
    PlainFrameCutter cutter;
    PlainFrameCutter::FrameSink forward;  // to sink_, tagged with the index
    bool open = true;
  };

  void Run();

  const FrameSink sink_;
  std::vector<std::unique_ptr<Connection>> connections_;
  Socket wakeRead_, wakeWrite_;
  std::thread thread_;
  std::atomic<pid_t> threadId_{0};
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_PLAIN_RECEIVER_H_
