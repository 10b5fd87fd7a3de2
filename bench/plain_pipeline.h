// The baseline of the whole road from socket to script: the plain receiver's thread copies each
// frame into a locked deque, and each idle tick on the host thread hands at most one of them to
// the script's handler through DirectDelivery.
#ifndef ZAMU_BENCH_PLAIN_PIPELINE_H_
#define ZAMU_BENCH_PLAIN_PIPELINE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/direct_delivery.h"
#include "bench/loopback.h"
#include "bench/plain_receiver.h"
#include "stage/host.h"

namespace zamu {
namespace bench {

class PlainPipeline {
 public:
  // Calls `handler` of a script object made in `host`; both must outlive the pipeline.
  PlainPipeline(stage::Host& host, stage::ScriptHandler handler);
  ~PlainPipeline();  // Stop

  void Add(Socket connection);  // before Start
  bool Start();
  // Host thread: delivers the oldest frame, if any.
  void DeliverOne();
  // Ends the receiver's thread, closes the connections and frees the frames still queued.
  void Stop();

  pid_t receiver_thread() const { return receiver_.thread_id(); }

 private:
  struct Frame {
    int32_t connection;
    std::vector<BlobSample> samples;
  };

  stage::Host& host_;
  HostValue script_;
  DirectDelivery delivery_;
  std::mutex lock_;
  std::deque<Frame> frames_;
  PlainReceiver receiver_;
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_PLAIN_PIPELINE_H_
