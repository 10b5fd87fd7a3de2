/*
 * Serves paced byte streams over TCP, one sending thread per client. Start binds the listener and
 * launches the accept thread, which gives each new socket an entry in clients_ and a thread that
 * pulls steps from its own source, waits until each is due and writes it. A sender marks its entry
 * done as its last act, and the accept thread later joins and erases it. Stop raises the bell that
 * these waits watch, then joins the accept thread before the senders.
 */
#include "tools/synthetic_tracker/stream_server.h"

#include <utility>

#include "tools/common/listener.h"

namespace zamu {
namespace {

using Clock = std::chrono::steady_clock;

// A client that fell further behind than this (a stalled reader, a busy machine) picks up at
// the current time instead of getting a burst of overdue frames.
constexpr auto kMaxLag = std::chrono::milliseconds(100);

}  // namespace

StreamServer::StreamServer(StreamServerOptions options, StreamSourceFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

StreamServer::~StreamServer() { Stop(); }

std::string StreamServer::address() const {
  return options_.bindAddress + ":" + std::to_string(port_);
}

bool StreamServer::Start(std::string* error) {
  uint16_t port = options_.port;
  Socket listener = BindSocket(SocketType::kStream, options_.bindAddress, &port,
                               SocketMode::kBlocking, error, {"bind", nullptr, &portInUse_});
  if (!listener.valid() || !bell_.Open(error)) return false;
  port_ = port;
  listener_ = std::move(listener);
  acceptThread_ = std::thread(&StreamServer::AcceptLoop, this);
  return true;
}

void StreamServer::Stop() {
  // Not joinable means never started or already stopped, so the destructor after an explicit Stop
  // does nothing.
  if (!acceptThread_.joinable()) return;
  bell_.Raise();
  // clients_ has no lock: this thread may touch it only once the accept thread has ended.
  acceptThread_.join();
  listener_.Reset();
  for (Client& client : clients_) client.thread.join();
  clients_.clear();
}

void StreamServer::AcceptLoop() {
  uint64_t connection = 0;
  uint64_t outOfResources = 0;  // accepts that failed for want of descriptors or memory
  for (;;) {
    std::string peer, shortage;
    bool stopped = false;
    Socket socket = AcceptClient(listener_, bell_, &peer, &shortage, &stopped);
    if (stopped) return;
    ReapFinishedClients();
    if (!socket.valid()) {
      // Only the first shortage is logged, so a lasting one does not flood the log.
      if (!shortage.empty() && outOfResources++ == 0 && options_.log) {
        options_.log("cannot take a client: " + shortage +
                     "; new clients wait until a descriptor is free");
      }
      continue;
    }
    clients_.emplace_back();
    // The sender keeps this pointer, which stays valid because a list never moves its entries when
    // others are added or erased.
    Client* client = &clients_.back();
    client->thread = std::thread(&StreamServer::ServeClient, this, std::move(socket), connection++,
                                 client, std::move(peer));
  }
}

void StreamServer::ReapFinishedClients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (it->done.load(std::memory_order_acquire)) {
      it->thread.join();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void StreamServer::ServeClient(Socket socket, uint64_t connection, Client* client,
                               std::string peer) {
  ClientLink link(socket, bell_);
  const auto& log = options_.log;
  uint64_t stepsSent = 0, bytesSent = 0;
  if (log) log("client " + peer + " connected");
  std::unique_ptr<StreamSource> source = factory_(connection);
  auto origin = Clock::now();
  StreamStep step, next;
  bool have = source->Next(&step);
  // One step is read ahead because drip needs the following step's time to spread this one's
  // bytes.
  bool haveNext = have && source->Next(&next);
  while (have) {
    auto due = origin + step.at;
    if (!link.WaitUntil(due)) break;
    auto lag = Clock::now() - due;
    // Moving origin shifts all later steps too, keeping their spacing: a step due at 500 ms but
    // reached at 700 ms moves the schedule 200 ms later.
    if (lag > kMaxLag) {
      origin += lag;
      due += lag;
    }
    bool sent;
    if (options_.drip) {
      auto span = haveNext ? next.at - step.at : std::chrono::microseconds(0);
      const size_t size = step.bytes.size();
      sent = true;
      for (size_t i = 0; sent && i < size; ++i) {
        // With 4 bytes and 10 ms to the next step, the bytes go at 0, 2.5, 5 and 7.5 ms; the last
        // step has span 0 and goes without pauses.
        sent = link.WaitUntil(due + span * static_cast<int64_t>(i) / static_cast<int64_t>(size)) &&
               link.Send(&step.bytes[i], 1);
      }
    } else {
      sent = link.Send(step.bytes.data(), step.bytes.size());
    }
    if (!sent) break;
    ++stepsSent;
    if (log && !step.note.empty()) {
      log("client " + peer + ": " + step.note + " sent as frame " + std::to_string(stepsSent) +
          ", bytes " + std::to_string(bytesSent) + "-" +
          std::to_string(bytesSent + step.bytes.size() - 1));
    }
    bytesSent += step.bytes.size();
    step = std::move(next);
    have = haveNext;
    haveNext = have && source->Next(&next);
    if (!have) link.Finish();
  }
  socket.Reset();
  if (log) {
    // Each break leaves have true, so false means the source ran out.
    const char* why = !have             ? "the stream ended"
                      : link.stopping() ? "the server stopped"
                                        : "the client left";
    log("client " + peer + " gone after " + std::to_string(stepsSent) +
        (stepsSent == 1 ? " frame, " : " frames, ") + std::to_string(bytesSent) +
        " bytes sent: " + why);
  }
  client->done.store(true, std::memory_order_release);
}

bool ClientLink::WaitUntil(Clock::time_point when) {
  // Poll also returns true early, after dropping client input or on an interrupted wait, so the
  // time left is worked out afresh each round.
  for (;;) {
    auto now = Clock::now();
    if (now >= when) return true;
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(when - now);
    if (!Poll(false, &left)) return false;
  }
}

}  // namespace zamu
