/*
 * Adds the blobs of good frames to a text or JSON report. Take gathers the raw stream in pending_,
 * and Frame finds a reported frame's samples there by its stream offset, then drops the bytes up
 * to that frame's end. Text goes straight to the output; JSON is first collected in reported_, so
 * that PassJson can extend a frame's object. Take must therefore get a frame's bytes before Frame
 * gets its report.
 */
#include "tools/zamu-tracker/sample_listing.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/json_text.h"
#include "tools/stream_check/report_writers.h"
#include "tools/stream_check/sample_layout.h"

namespace zamu {

SampleListing::SampleListing(std::ostream& out, bool json) : out_(out), json_(json) {
  if (json) {
    // The JSON writer is given the buffer instead of `out`, because its lines are still to be
    // edited.
    report_ = std::make_unique<JsonReportWriter>(reported_);
  } else {
    report_ = std::make_unique<TextReportWriter>(out);
  }
}

void SampleListing::Take(const uint8_t* bytes, size_t size) {
  pending_.append(reinterpret_cast<const char*>(bytes), size);
}

bool SampleListing::SamplesOf(const FrameReport& report, const uint8_t** samples) const {
  // Offsets count from the start of the stream, and base_ is that of pending_[0]. With base_ 100
  // and 50 bytes held, a frame at 120 of 30 bytes just fits, and its samples start kFrameHeadBytes
  // after index 20.
  if (report.verdict != Verdict::kGood || report.offset < base_ ||
      report.offset + report.bytes > base_ + pending_.size()) {
    return false;
  }
  *samples =
      reinterpret_cast<const uint8_t*>(pending_.data()) + (report.offset - base_) + kFrameHeadBytes;
  return true;
}

void SampleListing::Frame(const FrameReport& report) {
  const uint8_t* samples = nullptr;
  const bool listed = SamplesOf(report, &samples);
  if (json_) {
    report_->Frame(report);
    PassJson(listed ? &report : nullptr, samples);
  } else {
    if (listed) ListText(report, samples);
    // Faults and markers alone as the report says them; a good frame's warnings too.
    if (!listed || !report.warnings.empty()) report_->Frame(report);
  }
  // The bytes up to the end of this frame are done with.
  const uint64_t end = report.offset + report.bytes;
  // Done last, since `samples` points into pending_ and the erase would invalidate it. A report
  // reaching past the held bytes moves base_ only by what was really removed, which keeps it the
  // offset of pending_[0].
  if (end > base_) {
    size_t done = static_cast<size_t>(std::min<uint64_t>(end - base_, pending_.size()));
    pending_.erase(0, done);
    base_ += done;
  }
}

void SampleListing::ListText(const FrameReport& report, const uint8_t* samples) {
  char line[160];
  const char* blobs = report.count == 1 ? "blob" : "blobs";
  // The arrival time is optional; without one the line gives just the byte offset.
  if (report.seconds) {
    std::snprintf(line, sizeof line, "frame %llu at %.4f s, byte %llu: %d %s\n",
                  static_cast<unsigned long long>(report.frame), *report.seconds,
                  static_cast<unsigned long long>(report.offset), report.count, blobs);
  } else {
    std::snprintf(line, sizeof line, "frame %llu at byte %llu: %d %s\n",
                  static_cast<unsigned long long>(report.frame),
                  static_cast<unsigned long long>(report.offset), report.count, blobs);
  }
  out_ << line;
  for (int i = 0; i < report.count; ++i) {
    BlobSample b = ReadSample(samples + i * kSampleBytes);
    std::snprintf(line, sizeof line,
                  "  id %4d  x %7.4f  y %7.4f  dx %8.4f  dy %8.4f  accel %8.4f\n", b.id,
                  static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.dx),
                  static_cast<double>(b.dy), static_cast<double>(b.accel));
    out_ << line;
  }
}

void SampleListing::PassJson(const FrameReport* report, const uint8_t* samples) {
  // Flushed first, so that anything the writer still holds is in reported_ before it is copied and
  // emptied.
  report_->Flush();
  std::string text = reported_.str();
  reported_.str("");
  // The frame's own object is the last line written: its samples go before its closing brace.
  if (report != nullptr && text.size() >= 2 && text.compare(text.size() - 2, 2, "}\n") == 0) {
    std::string list = ",\"samples\":[";
    for (int i = 0; i < report->count; ++i) {
      BlobSample b = ReadSample(samples + i * kSampleBytes);
      list += i == 0 ? "{\"id\":" : ",{\"id\":";
      list += std::to_string(b.id);
      for (auto [name, value] : {std::pair<const char*, float>{",\"x\":", b.x},
                                 {",\"y\":", b.y},
                                 {",\"dx\":", b.dx},
                                 {",\"dy\":", b.dy},
                                 {",\"accel\":", b.accel}}) {
        list += name;
        AppendJsonNumber(&list, value);
      }
      list += '}';
    }
    list += ']';
    // Inserts before the final "}\n", so {"frame":1} becomes {"frame":1,"samples":[...]}. A frame
    // with no blobs gets an empty array.
    text.insert(text.size() - 2, list);
  }
  out_ << text;
}

void SampleListing::Finish(const StreamSummary& summary) {
  report_->Finish(summary);
  // The summary has landed in reported_ too and must be passed on; with a null report the text
  // goes out unchanged.
  if (json_) PassJson(nullptr, nullptr);
}

void SampleListing::Flush() {
  if (json_) {
    PassJson(nullptr, nullptr);
  } else {
    report_->Flush();
  }
}

}  // namespace zamu
