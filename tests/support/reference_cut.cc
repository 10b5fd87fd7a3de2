/*
 * Turns what a stream cutter reports into plain values that tests can compare. ModelCut feeds a
 * whole stream to ReferenceCutter and RunCut feeds a stream in pieces to FrameCutter, both into a
 * CutRecorder, so the two lists can be compared record by record whatever the run sizes. An open
 * record is added where no close came. ConnectionEvents gives the model a smaller sink that keeps
 * just what a connection queues.
 */
#include "tests/support/reference_cut.h"

#include <algorithm>

#include "tracker/buffer_basic.h"

namespace zamu {

std::ostream& operator<<(std::ostream& out, const CutRecord& record) {
  switch (record.kind) {
    case CutRecord::kFrame:
      return out << "frame of " << record.count << " at " << record.offset;
    case CutRecord::kEmptyMarker:
      return out << "empty marker at " << record.offset;
    case CutRecord::kClose:
      return out << "close (fault " << static_cast<int>(record.fault) << ") at " << record.offset
                 << ", frame at " << record.frameOffset << ", count " << record.count << ", "
                 << record.frameBytes << " bytes";
    case CutRecord::kOpen:
      return out << "open with " << record.offset << " bytes held";
  }
  return out;
}

bool CutRecorder::OnFrame(int32_t count, const uint8_t* samples, int64_t offset) {
  // The count goes up for a refused frame too, so later frames pass again, and -1 matches none.
  // With 1, the first frame is recorded and the second returns false without a record; the model
  // then closes with kOutOfMemory.
  if (frames_++ == refuseFrame_) return false;
  CutRecord record;
  record.kind = CutRecord::kFrame;
  record.offset = offset;
  record.count = count;
  // Copied because the bytes lie in the cutter's own buffer, which the model clears once this
  // returns. A count of 2 copies 48 bytes.
  record.samples.assign(reinterpret_cast<const char*>(samples),
                        ReferenceCutter::kSampleBytes * static_cast<size_t>(count));
  records_.push_back(record);
  return true;
}

void CutRecorder::OnEmptyMarker(int64_t offset) {
  CutRecord record;
  record.kind = CutRecord::kEmptyMarker;
  record.offset = offset;
  records_.push_back(record);
}

void CutRecorder::OnClose(const StreamClose& close) {
  CutRecord record;
  record.kind = CutRecord::kClose;
  record.offset = close.offset;
  record.count = close.count;
  record.fault = close.fault;
  record.frameOffset = close.frameOffset;
  record.frameBytes = close.frameBytes;
  records_.push_back(record);
}

void CutRecorder::EndOpen(int32_t held) {
  CutRecord record;
  record.kind = CutRecord::kOpen;
  record.offset = held;
  records_.push_back(record);
}

std::vector<CutRecord> ModelCut(const std::string& stream, int refuseFrame) {
  ReferenceCutter model;
  CutRecorder recorder(refuseFrame);
  if (model.Consume(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), recorder)) {
    recorder.EndOpen(model.held());
  }
  return recorder.records();
}

std::vector<CutRecord> RunCut(const std::string& stream, const std::vector<size_t>& runs,
                              int refuseFrame) {
  BUFFER_BASIC buffer;
  buffer.Reserve(FrameCutter::kMaxFrameBytes);
  FrameCutter cutter(buffer);
  CutRecorder recorder(refuseFrame);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(stream.data());
  size_t at = 0;
  // There is one turn more than there are runs, and it takes the remainder. Ten bytes with runs 3
  // and 4 go over as 3, 4 and 3; with runs 3 and 20 the second is cut to 7 and the loop ends
  // there.
  for (size_t i = 0; i <= runs.size() && at < stream.size(); ++i) {
    const size_t run = i < runs.size() ? std::min(runs[i], stream.size() - at) : stream.size() - at;
    if (!cutter.Consume(data + at, static_cast<int32_t>(run), recorder)) break;
    at += run;
  }
  if (!cutter.closed()) recorder.EndOpen(cutter.held());
  return recorder.records();
}

namespace {

// Frames become CMD 3 events; the close that a fault brings becomes CMD 2.
class EventSink {
 public:
  explicit EventSink(std::vector<CutEvent>& events) : events_(events) {}
  bool OnFrame(int32_t count, const uint8_t* samples, int64_t) {
    events_.push_back({3, count,
                       std::string(reinterpret_cast<const char*>(samples),
                                   ReferenceCutter::kSampleBytes * static_cast<size_t>(count))});
    return true;
  }
  void OnEmptyMarker(int64_t) {}
  void OnClose(const StreamClose&) { events_.push_back({2, 0, {}}); }

 private:
  std::vector<CutEvent>& events_;
};

}  // namespace

std::vector<CutEvent> ConnectionEvents(const uint8_t* data, size_t size, bool peerCloses) {
  std::vector<CutEvent> events = {{0, 0, {}}};
  ReferenceCutter model;
  EventSink sink(events);
  // Consume returns false once it has closed, and the sink has then queued CMD 2 already, so the
  // peer's close adds one just for a stream still open. No bytes and a closing peer give CMD 0,
  // then CMD 2.
  if (model.Consume(data, size, sink) && peerCloses) events.push_back({2, 0, {}});
  return events;
}

std::string Describe(const std::vector<CutEvent>& events) {
  std::string text;
  for (const CutEvent& event : events) {
    text += "CMD " + std::to_string(event.cmd);
    if (event.cmd == 3) text += " (" + std::to_string(event.count) + " samples)";
    text += "; ";
  }
  return text;
}

}  // namespace zamu
