/*
 * Runs a byte stream through the frame cutter and turns what it cuts into reports for a sink. Feed
 * passes each run to the cutter, whose callbacks come back through CutSink to OnFrame,
 * OnEmptyMarker and OnClose. frameStart_ and tail_ follow the frame still being received, so that
 * its bytes can explain a fault or a cut-off. Good frames and lone markers are reported at once; a
 * fault waits for Finish, which must come last.
 */
#include "tools/stream_check/stream_checker.h"

#include <vector>

#include "tools/stream_check/fault_diagnosis.h"
#include "tools/stream_check/sample_checks.h"
#include "tools/stream_check/sample_layout.h"

namespace zamu {
namespace {

// Runs handed to the cutter at once; its sizes are 32-bit.
constexpr size_t kMaxRun = 1 << 20;

// "good, 5 blobs" for every count, made once: a frame's report then costs no allocation.
const std::string& GoodText(int count) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (int n = 0; n <= 255; ++n) {
      all.push_back(n == 0 ? "good, no blobs"
                           : "good, " + std::to_string(n) + (n == 1 ? " blob" : " blobs"));
    }
    return all;
  }();
  return texts[static_cast<size_t>(count) & 0xFF];
}

const char kModuleCloses[] =
    "the module queues no event for this frame and closes the connection (CMD 2)";

}  // namespace

// The cutter's sink: hands every callback to the checker.
struct StreamChecker::CutSink {
  StreamChecker& checker;
  bool OnFrame(int32_t count, const uint8_t* samples, int64_t offset) {
    return checker.OnFrame(count, samples, offset);
  }
  void OnEmptyMarker(int64_t offset) { checker.OnEmptyMarker(offset); }
  void OnClose(const StreamClose& close) { checker.OnClose(close); }
};

StreamChecker::StreamChecker(ReportSink* sink, uint64_t frameLimit)
    : sink_(sink), frameLimit_(frameLimit), cutter_(buffer_) {
  buffer_.Reserve(FrameCutter::kMaxFrameBytes);
}

void StreamChecker::Feed(const uint8_t* data, size_t size, std::optional<double> seconds) {
  if (seconds) timed_ = true;
  if (Done()) return;
  if (Faulted()) {  // bytes after the fault, to explain it
    tail_.append(reinterpret_cast<const char*>(data), size);
    fed_ += size;
    return;
  }
  now_ = seconds;
  CutSink sink{*this};
  while (size > 0 && !Done() && !Faulted()) {
    const size_t run = size < kMaxRun ? size : kMaxRun;
    const uint64_t runStart = fed_;
    fed_ += run;
    cutter_.Consume(data, static_cast<int32_t>(run), sink);
    // Keep the bytes from the frame being cut on (from the faulty frame, after a fault): they
    // explain a fault or a cut-off frame.
    const uint64_t keepFrom = close_ ? static_cast<uint64_t>(close_->frameOffset) : frameStart_;
    const char* bytes = reinterpret_cast<const char*>(data);
    // If the frame to keep starts in this run, the end of the run replaces the old tail; otherwise
    // only the front of tail_ goes and the whole run is added. Either way tail_ covers keepFrom up
    // to fed_. With a 128-byte frame at 0 and runs of 200 and 20 bytes, the first run leaves 72
    // bytes (128 to 199) and the second makes them 92.
    if (keepFrom >= runStart) {
      tail_.assign(bytes + (keepFrom - runStart), fed_ - keepFrom);
    } else {
      tail_.erase(0, keepFrom - tailOffset_);
      tail_.append(bytes, run);
    }
    tailOffset_ = keepFrom;
    data += run;
    size -= run;
  }
  // The loop stops after the run with the fault, so the rest of this call's bytes bypass the
  // cutter and only lengthen tail_.
  if (Faulted() && size > 0) {
    tail_.append(reinterpret_cast<const char*>(data), size);
    fed_ += size;
  }
  sink_->Flush();
}

bool StreamChecker::Done() const {
  // tail_ starts at the faulty frame's first byte, so that frame's own bytes count towards
  // kBytesAfterFault.
  return limitReached_ || (close_ && tail_.size() >= kBytesAfterFault);
}

bool StreamChecker::OnFrame(int32_t count, const uint8_t* samples, int64_t offset) {
  // A run may hold more frames than the limit allows; those after it are neither counted nor
  // reported.
  if (limitReached_) return true;
  const uint64_t bytes =
      kFrameHeadBytes + static_cast<uint64_t>(kSampleBytes) * count + kMarkerBytes;
  FrameReport& r = report_;
  r.verdict = Verdict::kGood;
  r.frame = ++summary_.frames;
  r.offset = static_cast<uint64_t>(offset);
  r.bytes = bytes;
  r.count = count;
  r.sampleBytes = static_cast<int64_t>(kSampleBytes) * count;
  r.seconds = now_;
  r.text = GoodText(count);
  r.details.clear();
  r.warnings.clear();
  CheckSamples(samples, count, &r.warnings);
  for (const Warning& w : r.warnings) ++summary_.warnings[static_cast<int>(w.kind)];
  summary_.blobs += static_cast<uint64_t>(count);
  if (count > summary_.maxBlobs) summary_.maxBlobs = count;
  if (now_) rate_.Add(*now_, bytes);
  frameStart_ = r.offset + bytes;
  sink_->Frame(r);
  // Tested after the report, so the frame that reaches the limit is itself reported; a limit of 0
  // never stops the check.
  if (frameLimit_ != 0 && summary_.frames == frameLimit_) limitReached_ = true;
  return true;
}

void StreamChecker::OnEmptyMarker(int64_t offset) {
  if (limitReached_) return;
  FrameReport r;
  r.verdict = Verdict::kMarkerAlone;
  r.offset = static_cast<uint64_t>(offset);
  r.bytes = kMarkerBytes;
  r.seconds = now_;
  r.text = "end marker alone: skipped, no event";
  ++summary_.markersAlone;
  // Moving past the marker keeps Finish from taking it for an unfinished frame.
  frameStart_ = r.offset + kMarkerBytes;
  sink_->Frame(r);
}

void StreamChecker::OnClose(const StreamClose& close) {
  if (limitReached_) return;  // beyond the frames asked for
  // Only noted here: Finish makes the report, when tail_ may also hold bytes that follow the
  // fault.
  close_ = close;
  closeSeconds_ = now_;
}

void StreamChecker::ReportFault(Verdict verdict, FrameReport* r) {
  r->verdict = verdict;
  // summary_.frames counts good frames only, so after 600 of them the fault is in frame 601 and
  // the count stays at 600.
  r->frame = summary_.frames + 1;
  for (const Warning& w : r->warnings) ++summary_.warnings[static_cast<int>(w.kind)];
  sink_->Frame(*r);
  summary_.fault = *r;
}

const StreamSummary& StreamChecker::Finish(StreamEnd end, const std::string& how) {
  summary_.end = how;
  summary_.timed = timed_;
  const uint8_t* tail = reinterpret_cast<const uint8_t*>(tail_.data());
  if (close_) {
    FrameReport r;
    r.offset = static_cast<uint64_t>(close_->frameOffset);
    // close_->offset is itself the last byte taken, hence the + 1: a frame from 128 closed at 255
    // took 128 bytes.
    r.bytes = static_cast<uint64_t>(close_->offset - close_->frameOffset + 1);
    r.seconds = closeSeconds_;
    Diagnosis d;
    Verdict verdict = Verdict::kOutOfMemory;
    if (close_->fault == StreamFault::kSizeMismatch) {
      verdict = Verdict::kCountMismatch;
      r.count = close_->count;
      // Negative when the marker came before the head was complete, which selects the "but only"
      // wording below.
      r.sampleBytes = close_->frameBytes - FrameCutter::kHeaderBytes;
      r.text = r.sampleBytes >= 0
                   ? "count " + std::to_string(r.count) + " but " + std::to_string(r.sampleBytes) +
                         " sample bytes"
                   : "count " + std::to_string(r.count) + " but only " +
                         std::to_string(close_->frameBytes) + " bytes before the end marker";
      d = ExplainCountMismatch(tail, tail_.size(), r.offset, r.count, r.sampleBytes);
    } else if (close_->fault == StreamFault::kOverlong) {
      verdict = Verdict::kNoMarker;
      r.count = tail_.empty() ? 0 : tail[0];
      r.text = "no end marker within " + std::to_string(FrameCutter::kMaxFrameBytes) + " bytes";
      d = ExplainNoMarker(tail, tail_.size(), r.offset, FrameCutter::kMaxFrameBytes);
    } else {
      r.text = "out of memory: the receiver could not keep the frame";
    }
    r.details = std::move(d.details);
    r.details.push_back(kModuleCloses);
    r.warnings = std::move(d.warnings);
    ReportFault(verdict, &r);
    summary_.bytes = static_cast<uint64_t>(close_->offset) + 1;
    summary_.end = "the module closes the connection at byte " + std::to_string(close_->offset) +
                   ", in frame " + std::to_string(r.frame);
  } else if (!limitReached_ && fed_ > frameStart_ && end != StreamEnd::kStopped) {
    FrameReport r;
    r.offset = frameStart_;
    r.bytes = fed_ - frameStart_;
    // With no fault, tail_ holds the bytes from frameStart_ to fed_, at least one in this branch.
    r.count = tail[0];
    r.seconds = now_;
    r.text = end == StreamEnd::kPeerClosed ? "the connection closed mid-frame"
                                           : "the input ended mid-frame";
    Diagnosis d = ExplainCutOff(tail, tail_.size(), r.offset);
    r.details = std::move(d.details);
    r.details.push_back("the module drops the unfinished frame; the close is a CMD 2");
    ReportFault(Verdict::kClosedMidFrame, &r);
    summary_.bytes = fed_;
  } else {
    // Only whole frames and markers count as examined: with 200 bytes fed and the last cut ending
    // at 128, this is 128, and the phrase below mentions the other 72 unless the frame limit was
    // reached.
    summary_.bytes = frameStart_;
    if (!limitReached_ && fed_ > frameStart_) {
      summary_.end += " (" + std::to_string(fed_ - frameStart_) +
                      " bytes of a frame still arriving were not examined)";
    }
  }
  rate_.Fill(&summary_);
  sink_->Finish(summary_);
  return summary_;
}

}  // namespace zamu
