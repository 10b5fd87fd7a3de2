#include "tools/tuio_bridge/tuio_bridge.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "tools/blob_filter/blob_stage.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

// Source names a listen port may bring before further names are refused: each one holds a
// TCP port, so a sender must not be able to take them without bound.
constexpr size_t kMaxSourcesPerInput = 16;
// What the frame clients of all sources may have unsent together.
constexpr size_t kUnsentBudgetBytes = size_t{32} << 20;

// Verbose reports of each kind of bad packet: the first ten, then at every power of ten.
bool WorthReporting(uint64_t count) {
  if (count <= 10) return true;
  while (count % 10 == 0) count /= 10;
  return count == 1;
}

// The address of a kind of TuioKindBit: "/tuio/2Dobj", "/tuio2/tok".
const char* KindAddress(int kind) {
  const TuioProfileLayout& layout = LayoutOf(static_cast<TuioProfile>(kind % kTuioProfileCount));
  return kind < kTuioProfileCount ? layout.address : layout.address2;
}

// A listen port as --listen takes it: "127.0.0.1:3333", "tcp:127.0.0.1:3333".
std::string ListenText(const ListenAddress& listen, uint16_t port) {
  return (listen.transport == ListenAddress::Transport::kTcp ? "tcp:" : "") + listen.address + ":" +
         std::to_string(port);
}

class StopHandler : public ReadyHandler {
 public:
  void OnReady(uint32_t) override { stopped = true; }
  bool stopped = false;
};

}  // namespace

struct TuioBridge::Source {
  std::optional<std::string> name;  // unset until the first packet of the listen port's first
  TuioSourceState state;
  std::optional<BlobStage> smoothing;  // with --smooth; the bundle's arrival is its clock
  std::unique_ptr<FrameFanout> fanout;
  Clock::time_point lastHeard;
  bool quiet = true;  // nothing since the start or since the last time-out
  bool warnedCap = false;
  bool warnedPending = false;
};

struct TuioBridge::Input {
  std::unique_ptr<TuioInput> input;
  std::vector<std::unique_ptr<Source>> sources;
  uint64_t packets = 0, frames = 0, late = 0, droppedSets = 0;
  std::array<uint64_t, kBadPacketKinds> bad{};
  bool warnedNoPort = false;
  std::array<uint64_t, kTuioKindCount> ignored{};  // packets with a kind not served
  unsigned noticed = 0;                            // the kinds named on stderr
};

TuioBridge::TuioBridge(TuioBridgeOptions options, std::ostream& out, std::ostream& log)
    : options_(std::move(options)),
      out_(out),
      log_(log),
      decoder_(options_.profiles),
      unsentBudget_(kUnsentBudgetBytes) {}

TuioBridge::~TuioBridge() = default;

std::unique_ptr<TuioBridge::Source> TuioBridge::MakeSource(const std::string& what,
                                                           std::string* error) {
  auto source = std::make_unique<Source>();
  if (options_.smooth) {
    BlobStageOptions stage;
    stage.smooth = options_.smooth;
    source->smoothing.emplace(stage);
  }
  FanoutLimits limits;
  limits.budget = &unsentBudget_;
  source->fanout = std::make_unique<FrameFanout>(
      &loop_, [this](const std::string& text) { Note(text); }, limits,
      [this](const std::string& text) { Warn(text); });
  uint16_t port = 0;
  if (nextPort_ != 0) {
    if (nextPort_ > 65535) {
      *error = what + ": no port left above 65535";
      return nullptr;
    }
    port = static_cast<uint16_t>(nextPort_++);
  }
  if (!source->fanout->Listen(options_.bindAddress, port, error)) return nullptr;
  out_ << what << " -> " << source->fanout->address() << std::endl;
  return source;
}

bool TuioBridge::Start(std::string* error) {
  if (!loop_.Init(error)) return false;
  std::vector<ListenAddress> listens = options_.listens;
  if (listens.empty()) listens.push_back(ListenAddress());
  nextPort_ = options_.port;
  for (const ListenAddress& listen : listens) {
    auto input = std::make_unique<Input>();
    Input* raw = input.get();
    PacketSink sink;
    sink.packet = [this, raw](char* data, size_t size) { OnPacket(raw, data, size); };
    sink.garbage = [this, raw] { CountBad(raw, BadPacket::kNotOsc); };
    sink.note = [this](const std::string& text) { Note(text); };
    sink.warn = [this](const std::string& text) { Warn(text); };
    InputLimits limits;
    limits.midPacketTimeout = Timeout();
    input->input = std::make_unique<TuioInput>(&loop_, listen, std::move(sink), limits);
    if (!input->input->Open(error)) return false;
    inputs_.push_back(std::move(input));
  }
  // Every listen port's first source has its port from the start, so that clients can connect
  // before the tracker sends anything; sources found later take the ports after these.
  for (auto& input : inputs_) {
    auto source = MakeSource(input->input->Describe(), error);
    if (source == nullptr) return false;
    input->sources.push_back(std::move(source));
  }
  return true;
}

void TuioBridge::Run(SocketHandle stopSignal) {
  StopHandler stop;
  loop_.Add(stopSignal, Readiness::kReadable, &stop);
  while (!stop.stopped) {
    loop_.RunOnce(MillisecondsToNextExpiry());
    ExpireQuietSources();
  }
  loop_.Remove(stopSignal);
  // A warning tells of the first of its kind only: the totals then tell how many followed.
  if (options_.verbose || warned_) PrintSummary();
}

TuioBridge::Source* TuioBridge::SourceFor(Input* input, const std::string& name, BadPacket* why) {
  for (auto& source : input->sources) {
    if (source->name && *source->name == name) return source.get();
  }
  Source* first = input->sources.front().get();
  if (!first->name) {
    first->name = name;
    if (!name.empty()) {
      Note("source \"" + name + "\" of " + input->input->Describe() + " is on " +
           first->fanout->address());
    }
    return first;
  }
  if (input->sources.size() >= kMaxSourcesPerInput) {
    *why = BadPacket::kTooManySources;
    return nullptr;
  }
  std::string error;
  auto source = MakeSource(input->input->Describe() + " source \"" + name + "\"", &error);
  if (source == nullptr) {
    // Every packet of the name tries again, so the reason is told once and the rest counted.
    if (!input->warnedNoPort) {
      input->warnedNoPort = true;
      Warn(error + " (packets of new sources without a frame port are counted)");
    }
    *why = BadPacket::kNoFramePort;
    return nullptr;
  }
  source->name = name;
  input->sources.push_back(std::move(source));
  return input->sources.back().get();
}

void TuioBridge::OnPacket(Input* input, char* data, size_t size) {
  BadPacket why;
  if (!decoder_.Decode(data, size, &packet_, &why)) return CountBad(input, why);
  if (packet_.unserved != 0) CountUnserved(input, packet_.unserved);
  if (!packet_.Served()) return;
  Source* source = SourceFor(input, packet_.source, &why);
  if (source == nullptr) return CountBad(input, why);
  ++input->packets;
  const Clock::time_point now = Clock::now();
  source->lastHeard = now;
  source->quiet = false;
  TuioFrameResult result = source->state.Apply(&packet_, now, &frame_);
  if (result.late) ++input->late;
  if (result.droppedSets != 0) {
    input->droppedSets += result.droppedSets;
    if (!source->warnedPending) {
      source->warnedPending = true;
      Warn("TUIO entity states pile up for " + source->fanout->address() +
           " without the fseq or alv that ends a frame; a profile keeps those of its " +
           std::to_string(kMaxPendingSets) +
           " lowest ids until then, and the rest are dropped and counted");
    }
  }
  if (!result.due) return;
  if (result.capped && !source->warnedCap) {
    source->warnedCap = true;
    Warn("more than 255 entities alive on " + source->fanout->address() +
         "; its frames carry the 255 lowest session ids");
  }
  ++input->frames;
  if (source->smoothing) {
    source->smoothing->Apply(
        &frame_, std::chrono::duration<double>(source->lastHeard.time_since_epoch()).count());
  }
  EncodeFrameInto(frame_, &frameBytes_);
  source->fanout->Send(frameBytes_);
}

// A tracker's packets of a kind not served are named once, -v or not (users know that their
// tracker sends TUIO, not which profiles), and counted in the totals, which then come at the end.
void TuioBridge::CountUnserved(Input* input, unsigned kinds) {
  for (int i = 0; i < kTuioKindCount; ++i) {
    const unsigned bit = 1u << i;
    if ((kinds & bit) == 0) continue;
    ++input->ignored[i];
    if ((input->noticed & bit) != 0) continue;
    input->noticed |= bit;
    warned_ = true;
    log_ << "zamu-tracker: ignoring " << KindAddress(i) << " bundles from "
         << ListenText(input->input->listen(), input->input->port())
         << ": serve them with --profile all" << std::endl;
  }
}

void TuioBridge::CountBad(Input* input, BadPacket why) {
  uint64_t count = ++input->bad[static_cast<int>(why)];
  if (options_.verbose && WorthReporting(count)) {
    log_ << "zamu-tracker: " << input->input->Describe() << ": bad packet (" << BadPacketText(why)
         << "), " << count << " so far" << std::endl;
  }
}

TuioBridge::Clock::duration TuioBridge::Timeout() const {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options_.timeout));
}

int TuioBridge::MillisecondsToNextExpiry() const {
  std::optional<Clock::time_point> next;
  const auto timeout = Timeout();
  for (const auto& input : inputs_) {
    if (auto due = input->input->NextDeadline(); due && (!next || *due < *next)) next = due;
    for (const auto& source : input->sources) {
      if (source->quiet) continue;
      auto due = source->lastHeard + timeout;
      if (!next || due < *next) next = due;
    }
  }
  if (!next) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

void TuioBridge::ExpireQuietSources() {
  const auto now = Clock::now();
  const auto timeout = Timeout();
  for (auto& input : inputs_) {
    input->input->ExpireSilentSenders(now);
    for (auto& source : input->sources) {
      if (source->quiet || now < source->lastHeard + timeout) continue;
      // All blobs gone, once; the sender may have restarted, so its frame count starts anew.
      source->quiet = true;
      source->state.Reset();
      if (source->smoothing) source->smoothing->Reset();
      frame_.clear();
      EncodeFrameInto(frame_, &frameBytes_);
      source->fanout->Send(frameBytes_);
      std::ostringstream text;
      text << "no TUIO for " << source->fanout->address() << " in " << options_.timeout
           << " s: sent an empty frame";
      Note(text.str());
    }
  }
}

void TuioBridge::Note(const std::string& text) {
  if (options_.verbose) log_ << "zamu-tracker: " << text << std::endl;
}

void TuioBridge::Warn(const std::string& text) {
  log_ << "zamu-tracker: warning: " << text << std::endl;
  warned_ = true;
}

void TuioBridge::PrintSummary() {
  for (const auto& input : inputs_) {
    log_ << "zamu-tracker: " << input->input->Describe() << ": " << input->packets << " packets, "
         << input->frames << " frames, " << input->late << " late";
    if (input->droppedSets != 0) {
      log_ << ", " << input->droppedSets << " entity states dropped waiting for a frame's end";
    }
    uint64_t notFinite = 0;
    for (const auto& source : input->sources) {
      if (source->smoothing) notFinite += source->smoothing->droppedNonFinite();
    }
    if (notFinite != 0) log_ << ", " << notFinite << " entities dropped (position not a number)";
    uint64_t refusedClients = 0, pauses = input->input->acceptPauses();
    for (const auto& source : input->sources) {
      refusedClients += source->fanout->refusedClients();
      pauses += source->fanout->acceptPauses();
    }
    const TuioInput& in = *input->input;
    if (in.refusedSenders() != 0) log_ << ", " << in.refusedSenders() << " TCP senders refused";
    if (in.silentSenders() != 0) {
      log_ << ", " << in.silentSenders() << " TCP senders let go silent mid-packet";
    }
    if (refusedClients != 0) log_ << ", " << refusedClients << " frame clients refused";
    if (pauses != 0) log_ << ", " << pauses << " pauses for want of descriptors";
    for (int i = 0; i < kBadPacketKinds; ++i) {
      if (input->bad[i] != 0) {
        log_ << ", " << input->bad[i] << " bad (" << BadPacketText(static_cast<BadPacket>(i))
             << ")";
      }
    }
    for (int i = 0; i < kTuioKindCount; ++i) {
      if (input->ignored[i] != 0)
        log_ << ", " << input->ignored[i] << " ignored (" << KindAddress(i) << ")";
    }
    log_ << std::endl;
  }
}

int RunTuioBridge(const TuioBridgeOptions& options, SocketHandle stopSignal) {
  TuioBridge bridge(options, std::cout, std::cerr);
  std::string error;
  if (!bridge.Start(&error)) {
    std::cerr << "zamu-tracker: " << error << std::endl;
    return 1;
  }
  bridge.Run(stopSignal);
  return 0;
}

}  // namespace zamu
