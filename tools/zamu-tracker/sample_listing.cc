#include "tools/zamu-tracker/sample_listing.h"

#include <algorithm>
#include <cstdio>

#include "tools/stream_check/sample_layout.h"

namespace zamu {

void SampleListing::Take(const uint8_t* bytes, size_t size) {
  pending_.append(reinterpret_cast<const char*>(bytes), size);
}

void SampleListing::Frame(const FrameReport& report) {
  const uint64_t end = report.offset + report.bytes;
  const bool listed =
      report.verdict == Verdict::kGood && report.offset >= base_ && end <= base_ + pending_.size();
  if (listed) {
    char line[160];
    if (report.seconds) {
      std::snprintf(line, sizeof line, "frame %llu at %.4f s, byte %llu: %d %s\n",
                    static_cast<unsigned long long>(report.frame), *report.seconds,
                    static_cast<unsigned long long>(report.offset), report.count,
                    report.count == 1 ? "blob" : "blobs");
    } else {
      std::snprintf(line, sizeof line, "frame %llu at byte %llu: %d %s\n",
                    static_cast<unsigned long long>(report.frame),
                    static_cast<unsigned long long>(report.offset), report.count,
                    report.count == 1 ? "blob" : "blobs");
    }
    out_ << line;
    const auto* frame = reinterpret_cast<const uint8_t*>(pending_.data()) + (report.offset - base_);
    for (int i = 0; i < report.count; ++i) {
      BlobSample b = ReadSample(frame + kFrameHeadBytes + i * kSampleBytes);
      std::snprintf(line, sizeof line,
                    "  id %4d  x %7.4f  y %7.4f  dx %8.4f  dy %8.4f  accel %8.4f\n", b.id,
                    static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.dx),
                    static_cast<double>(b.dy), static_cast<double>(b.accel));
      out_ << line;
    }
  }
  // Faults and markers alone as the report says them; a good frame's warnings too.
  if (!listed || !report.warnings.empty()) report_->Frame(report);
  // The bytes up to the end of this frame are done with.
  if (end > base_) {
    size_t done = static_cast<size_t>(std::min<uint64_t>(end - base_, pending_.size()));
    pending_.erase(0, done);
    base_ += done;
  }
}

}  // namespace zamu
