/*
 * Keeps one outgoing connection going and turns its bytes into frames for the owner. A single
 * deadline, `due_`, drives a cycle of three states: OnTimer starts a connect, gives up a slow one
 * or drops a silent connection, while OnReady completes the connect and reads. ReadAvailable feeds
 * the bytes to the cutter, whose callbacks in CutSink pass frames on to the owner. Failures end in
 * Drop, which goes back to waiting and plans the next attempt.
 */
#include "tools/tracker_relay/relay_source.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace zamu {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr size_t kReadBytes = 65536;
// Reads taken from one source before the others get their turn.
constexpr int kReadsPerTurn = 4;

std::string FaultText(const StreamClose& close) {
  std::ostringstream text;
  switch (close.fault) {
    case StreamFault::kSizeMismatch:
      text << "a broken frame at byte " << close.frameOffset << " (count " << close.count << ", "
           << close.frameBytes << " bytes before its end marker)";
      break;
    case StreamFault::kOverlong:
      text << "no end marker within " << FrameCutter::kMaxFrameBytes << " bytes from byte "
           << close.frameOffset;
      break;
    case StreamFault::kOutOfMemory:
      text << "no memory for a frame at byte " << close.frameOffset;
      break;
  }
  return text.str();
}

}  // namespace

struct RelaySource::CutSink {
  RelaySource& source;
  RelayClock::time_point arrival;

  bool OnFrame(int32_t count, const uint8_t* samples, int64_t) {
    // `frame_` is overwritten by the next frame, so an owner that wants to keep the samples has to
    // copy them. A count of 0 is passed on as an empty frame.
    source.frame_.resize(static_cast<size_t>(count));
    if (count > 0) std::memcpy(source.frame_.data(), samples, sizeof(BlobSample) * count);
    source.framed_ = true;
    ++source.totals_.frames;
    source.owner_->OnSourceFrame(source.index_, &source.frame_, arrival);
    return true;
  }
  void OnEmptyMarker(int64_t) {}
  // Kept for ReadAvailable, which hands it on as the reason when Consume returns false.
  void OnClose(const StreamClose& close) { source.fault_ = FaultText(close); }
};

// `due_` starts at the present moment, so the first OnTimer connects without a pause.
RelaySource::RelaySource(EventLoop* loop, RelaySourceOwner* owner, size_t index, std::string host,
                         uint16_t port, RelayClock::duration silence)
    : loop_(loop),
      owner_(owner),
      index_(index),
      host_(std::move(host)),
      port_(port),
      silence_(silence),
      due_(RelayClock::now()),
      chunk_(kReadBytes) {}

RelaySource::~RelaySource() {
  if (socket_.valid()) loop_->Remove(socket_.get());
}

RelayClock::time_point RelaySource::due() const { return due_; }

void RelaySource::OnTimer(RelayClock::time_point now) {
  // The relay calls this for every source on each pass, so a call ahead of the deadline must do
  // nothing.
  if (now < due_) return;
  switch (state_) {
    case State::kWaiting:
      return TryConnect(now);
    case State::kConnecting:
      return Drop("no connection within " + std::to_string(kConnectTimeout.count()) + " s");
    case State::kConnected: {
      ++totals_.silences;
      std::ostringstream why;
      why << "silent for " << std::chrono::duration<double>(silence_).count() << " s";
      return Drop(why.str());
    }
  }
}

void RelaySource::TryConnect(RelayClock::time_point now) {
  Ipv4Endpoint to;
  std::string error;
  if (!ResolveIpv4(host_, port_, &to, &error)) return Drop(error);
  int err = 0;
  socket_ = StartConnect(to, &err);
  if (!socket_.valid()) return Drop("cannot connect: " + SocketErrorText(err));
  if (!loop_->Add(socket_.get(), Readiness::kWritable, this))
    return Drop("cannot watch the connection");
  state_ = State::kConnecting;
  due_ = now + kConnectTimeout;
  // A connect that is complete at once opens here; otherwise OnReady finishes it when the socket
  // turns writable.
  if (err == 0) Opened(now);
}

void RelaySource::Opened(RelayClock::time_point now) {
  state_ = State::kConnected;
  loop_->Modify(socket_.get(), Readiness::kReadable);
  ++totals_.connections;
  framed_ = false;
  // Each connection gets a new buffer and cutter, so the start of a frame cut off by the last loss
  // cannot run into the new stream. The cutter is built on the buffer, which is why Drop frees the
  // cutter first.
  buffer_ = std::make_unique<BUFFER_BASIC>();
  buffer_->Reserve(FrameCutter::kMaxFrameBytes);
  cutter_ = std::make_unique<FrameCutter>(*buffer_);
  due_ = now + silence_;
  owner_->Note("connected to " + address());
}

void RelaySource::OnReady(uint32_t events) {
  const auto now = RelayClock::now();
  if (state_ == State::kConnecting) {
    const int err = ConnectOutcome(socket_.get());
    if (err != 0) return Drop("cannot connect: " + SocketErrorText(err));
    // Told of a failure that left no code behind.
    if ((events & (Readiness::kError | Readiness::kHangUp)) != 0) {
      return Drop("cannot connect: Connection refused");
    }
    return Opened(now);
  }
  if (state_ != State::kConnected) return;
  std::string why;
  if (!ReadAvailable(&why)) return Drop(why);
  // Bytes put the silence deadline off, even when they do not yet complete a frame.
  due_ = now + silence_;
}

bool RelaySource::ReadAvailable(std::string* why) {
  CutSink sink{*this, RelayClock::now()};
  // At most 4 reads of 65536 bytes, 256 KiB, in one call. An interrupted read uses up one of the
  // four.
  for (int i = 0; i < kReadsPerTurn; ++i) {
    ptrdiff_t n = ReceiveSome(socket_.get(), reinterpret_cast<char*>(chunk_.data()), chunk_.size());
    if (n < 0) {
      const int code = LastSocketError();
      switch (ClassifySocketError(code)) {
        case SocketError::kInterrupted:
          continue;
        case SocketError::kWouldBlock:
          return true;
        default:
          *why = SocketErrorText(code);
          return false;
      }
    }
    if (n == 0) {
      *why = "the tracker closed the connection";
      return false;
    }
    if (!cutter_->Consume(chunk_.data(), static_cast<int32_t>(n), sink)) {
      ++totals_.faults;
      *why = fault_;
      return false;
    }
  }
  return true;
}

void RelaySource::Drop(const std::string& why) {
  // Taken before `state_` is overwritten below.
  const bool wasOpen = state_ == State::kConnected;
  if (socket_.valid()) {
    loop_->Remove(socket_.get());
    socket_.Reset();
  }
  cutter_.reset();
  buffer_.reset();
  state_ = State::kWaiting;
  // Without frames the pauses run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, as 6400 is cut
  // to the longest. Only a connection that brought a frame starts them over; opening alone does
  // not.
  if (framed_) pause_ = kFirstPause;
  framed_ = false;
  due_ = RelayClock::now() + pause_;
  owner_->Note(
      address() + ": " + why + "; trying again in " +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(pause_).count()) +
      " ms");
  // Doubled only after the deadline and the log line have used the present pause.
  pause_ = std::min<RelayClock::duration>(pause_ * 2, kLongestPause);
  // A failed attempt never showed the owner anything, so only a connection that had opened is
  // reported lost.
  if (wasOpen) owner_->OnSourceLost(index_);
}

}  // namespace zamu
