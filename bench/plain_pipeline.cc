/*
 * Carries frames from the receiver's thread to the host thread through a deque guarded by lock_.
 * The sink copies each frame's samples, because the borrowed bytes last only for the call, and
 * DeliverOne later moves the oldest frame out. The lock covers only the deque, so the script's
 * handler runs without holding up the receiver.
 */
#include "bench/plain_pipeline.h"

#include <cstring>
#include <utility>

#include "bench/xtra_session.h"

namespace zamu {
namespace bench {

PlainPipeline::PlainPipeline(stage::Host& host, stage::ScriptHandler handler)
    : host_(host),
      script_(host.Script("receiver", {{kHandlerName, std::move(handler)}})),
      delivery_(host.callback(), script_, host.Intern(kHandlerName)),
      receiver_([this](size_t connection, const uint8_t* frame, size_t bytes) {
        // The first connection added, index 0, is delivered as 1.
        Frame copy{static_cast<int32_t>(connection) + 1, {}};
        copy.samples.resize((bytes - 4) / sizeof(BlobSample));
        if (bytes > 4) std::memcpy(copy.samples.data(), frame + 4, bytes - 4);
        std::lock_guard<std::mutex> guard(lock_);
        frames_.push_back(std::move(copy));
      }) {}

PlainPipeline::~PlainPipeline() {
  Stop();
  host_.Release(script_);
}

void PlainPipeline::Add(Socket connection) { receiver_.Add(std::move(connection)); }

bool PlainPipeline::Start() { return receiver_.Start(); }

void PlainPipeline::DeliverOne() {
  Frame frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_.empty()) return;
    frame = std::move(frames_.front());
    frames_.pop_front();
  }
  delivery_.Deliver(kCmdFrame, frame.connection, frame.samples.data(),
                    static_cast<int32_t>(frame.samples.size()));
}

void PlainPipeline::Stop() {
  // Joining the thread first means no sink call can queue another frame after the clear.
  receiver_.Stop();
  std::lock_guard<std::mutex> guard(lock_);
  frames_.clear();
}

}  // namespace bench
}  // namespace zamu
