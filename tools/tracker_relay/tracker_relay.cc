/*
 * Merges the blob frames of its sources into one stream for the clients. A source's frame passes
 * through that feed's own stage, gets new ids when there are several sources, and replaces the
 * feed's `latest`; SendOutput then joins the latest of all feeds into one frame. A lost source has
 * its share emptied and the joined frame sent again. Run alternates the sources' timers with the
 * event loop, whose wait ends at the nearest deadline.
 */
#include "tools/tracker_relay/tracker_relay.h"

#include <algorithm>
#include <iostream>

#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

constexpr size_t kMaxFrameSamples = 255;

class StopHandler : public ReadyHandler {
 public:
  void OnReady(uint32_t) override { stopped = true; }
  bool stopped = false;
};

BlobStageOptions StageOptionsFor(const RelayOptions& options, const RelayOptions::Source& source) {
  BlobStageOptions stage;
  stage.smooth = options.smooth;
  stage.predictSeconds = options.predictSeconds;
  stage.place = source.place;
  return stage;
}

// Reports of a growing count: the first, then at every power of ten.
bool WorthReporting(uint64_t before, uint64_t now) {
  // Takes the counts before and after because one frame can add several: 9 to 12 passes the mark
  // 10 and is reported, 12 to 99 passes none and is not.
  for (uint64_t mark = 1; mark <= now; mark *= 10) {
    if (before < mark) return true;
  }
  return false;
}

}  // namespace

TrackerRelay::TrackerRelay(RelayOptions options, std::ostream& out, std::ostream& log)
    : options_(std::move(options)),
      out_(out),
      log_(log),
      fanout_(&loop_, [this](const std::string& text) { Note(text); }),
      start_(RelayClock::now()) {
  const auto silence = std::chrono::duration_cast<RelayClock::duration>(
      std::chrono::duration<double>(options_.timeout));
  feeds_.reserve(options_.sources.size());
  for (size_t i = 0; i < options_.sources.size(); ++i) {
    const RelayOptions::Source& s = options_.sources[i];
    // The index given to the source is its place in `feeds_`, by which the callbacks find the feed
    // again.
    feeds_.push_back({std::make_unique<RelaySource>(&loop_, this, i, s.host, s.port, silence),
                      BlobStage(StageOptionsFor(options_, s)),
                      {}});
  }
  // Ids of a single source cannot clash with another's, so they go out without renaming.
  if (feeds_.size() > 1) ids_.emplace(feeds_.size());
}

TrackerRelay::~TrackerRelay() = default;

bool TrackerRelay::Start(std::string* error) {
  if (!loop_.Init(error) || !fanout_.Listen(options_.bindAddress, options_.port, error)) {
    return false;
  }
  out_ << "listening on " << fanout_.address() << std::endl;
  return true;
}

void TrackerRelay::Run(SocketHandle stopSignal) {
  StopHandler stop;
  loop_.Add(stopSignal, Readiness::kReadable, &stop);
  // Stays empty when `seconds` is 0 or less, and then only the stop signal ends the loop.
  std::optional<RelayClock::time_point> end;
  if (options_.seconds > 0) {
    end = RelayClock::now() + std::chrono::duration_cast<RelayClock::duration>(
                                  std::chrono::duration<double>(options_.seconds));
  }
  while (!stop.stopped) {
    const auto now = RelayClock::now();
    if (end && now >= *end) break;
    // Timers run before the wait is worked out, since OnTimer moves the deadlines that
    // MillisecondsToNextTimer reads.
    for (Feed& feed : feeds_) feed.source->OnTimer(now);
    loop_.RunOnce(MillisecondsToNextTimer(end));
  }
  loop_.Remove(stopSignal);
  if (options_.verbose) PrintSummary();
}

int TrackerRelay::MillisecondsToNextTimer(std::optional<RelayClock::time_point> end) const {
  RelayClock::time_point next = end.value_or(RelayClock::time_point::max());
  for (const Feed& feed : feeds_) next = std::min(next, feed.source->due());
  // Rounded up so that the loop does not wake just short of a deadline and spin. A deadline
  // already past gives 0, and the bound of 1 << 30 ms, about 12 days, keeps the count within an
  // int.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(next - RelayClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void TrackerRelay::OnSourceFrame(size_t index, std::vector<BlobSample>* samples,
                                 RelayClock::time_point arrival) {
  Feed& feed = feeds_[index];
  const uint64_t before = feed.stage.droppedNonFinite();
  // The stage gets the arrival as seconds since the relay was built.
  feed.stage.Apply(samples, std::chrono::duration<double>(arrival - start_).count());
  const uint64_t dropped = feed.stage.droppedNonFinite();
  // Goes to the log without `verbose` too, which is why the reports are thinned out.
  if (dropped != before && WorthReporting(before, dropped)) {
    log_ << "zamu-tracker: " << feed.source->address() << ": dropped " << dropped
         << (dropped == 1 ? " sample" : " samples")
         << " whose position is not a finite number so far" << std::endl;
  }
  // After the stage, which thus works on the ids the source itself sent.
  if (ids_) ids_->Rename(index, samples);
  // A copy, because `samples` is the source's own buffer and its next frame overwrites it.
  feed.latest.assign(samples->begin(), samples->end());
  SendOutput();
}

void TrackerRelay::OnSourceLost(size_t index) {
  Feed& feed = feeds_[index];
  feed.stage.Reset();
  if (ids_) ids_->Forget(index);
  feed.latest.clear();
  // Sent at once, so the clients see the lost blobs go without waiting for another source's frame.
  SendOutput();
}

// Runs for every frame of every source and repeats the others' latest blobs: two sources at 60
// frames a second make 120 frames out.
void TrackerRelay::SendOutput() {
  output_.clear();
  for (const Feed& feed : feeds_) {
    output_.insert(output_.end(), feed.latest.begin(), feed.latest.end());
  }
  if (output_.size() > kMaxFrameSamples) {
    if (!warnedCap_) {
      warnedCap_ = true;
      log_ << "zamu-tracker: warning: the sources show more than " << kMaxFrameSamples
           << " blobs together; a frame carries the first " << kMaxFrameSamples
           << ", in the order the sources were given" << std::endl;
    }
    // With 200 blobs from the first source and 100 from the second, 300 are cut to 255 and the
    // second loses its last 45. The warning above is written once per relay, the cut is made each
    // time.
    output_.resize(kMaxFrameSamples);
  }
  ++framesOut_;
  fanout_.Send(EncodeFrame(output_));
}

void TrackerRelay::Note(const std::string& text) {
  if (options_.verbose) log_ << "zamu-tracker: " << text << std::endl;
}

void TrackerRelay::PrintSummary() {
  for (const Feed& feed : feeds_) {
    const RelaySourceTotals& t = feed.source->totals();
    log_ << "zamu-tracker: " << feed.source->address() << ": " << t.connections << " connections, "
         << t.frames << " frames, " << t.faults << " broken, " << t.silences << " silent, "
         << feed.stage.droppedNonFinite() << " samples dropped (not finite), "
         << feed.stage.droppedRepeated() << " dropped (repeated id)" << std::endl;
  }
  log_ << "zamu-tracker: " << framesOut_ << " frames sent, " << fanout_.skippedFrames()
       << " skipped for slow clients" << std::endl;
}

int RunTrackerRelay(const RelayOptions& options, SocketHandle stopSignal) {
  TrackerRelay relay(options, std::cout, std::cerr);
  std::string error;
  if (!relay.Start(&error)) {
    std::cerr << "zamu-tracker: " << error << std::endl;
    return 1;
  }
  relay.Run(stopSignal);
  return 0;
}

}  // namespace zamu
