/*
 * Runs one thread that sleeps in poll over a wake pipe and the open connections, and lets a
 * connection's cutter drain its socket when poll reports it. Add fills connections_ before Start,
 * and from then on the vector stays unchanged until Stop has joined the thread, which is why Run
 * can walk it without a lock. A connection that ends stays in the vector, marked not open, so its
 * totals still count until Stop clears them.
 */
#include "bench/plain_receiver.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "bench/thread_cpu.h"

namespace zamu {
namespace bench {

PlainReceiver::PlainReceiver(FrameSink sink) : sink_(std::move(sink)) {}

PlainReceiver::~PlainReceiver() { Stop(); }

void PlainReceiver::Add(Socket connection) {
  auto entry = std::make_unique<Connection>();
  entry->socket = std::move(connection);
  if (sink_) {
    const size_t index = connections_.size();
    entry->forward = [this, index](const uint8_t* frame, size_t bytes) {
      sink_(index, frame, bytes);
    };
  }
  connections_.push_back(std::move(entry));
}

bool PlainReceiver::Start() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead_ = Socket(pipeFds[0]);
  wakeWrite_ = Socket(pipeFds[1]);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PlainReceiver::Stop() {
  if (thread_.joinable()) {
    const char wake = 1;
    // One byte makes the pipe readable, which ends a poll that has no timeout; a write interrupted
    // by a signal is repeated.
    while (::write(wakeWrite_.get(), &wake, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  connections_.clear();
}

uint64_t PlainReceiver::bytes() const {
  uint64_t total = 0;
  for (const auto& connection : connections_) total += connection->cutter.bytes();
  return total;
}

uint64_t PlainReceiver::frames() const {
  uint64_t total = 0;
  for (const auto& connection : connections_) total += connection->cutter.frames();
  return total;
}

void PlainReceiver::Run() {
  threadId_ = CurrentThreadId();
  std::vector<pollfd> polled;
  std::vector<size_t> indexOf;  // polled[i + 1] is connection indexOf[i]
  bool rebuild = true;
  for (;;) {
    if (rebuild) {
      polled.assign(1, pollfd{wakeRead_.get(), POLLIN, 0});
      indexOf.clear();
      // With connection 1 of three closed, indexOf is {0, 2} and polled[2] is connection 2.
      for (size_t i = 0; i < connections_.size(); ++i) {
        if (!connections_[i]->open) continue;
        polled.push_back(pollfd{connections_[i]->socket.get(), POLLIN, 0});
        indexOf.push_back(i);
      }
      rebuild = false;
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (polled[0].revents != 0) return;
    for (size_t p = 1; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Connection& connection = *connections_[indexOf[p - 1]];
      if (!connection.cutter.ReadAvailable(connection.socket.get(), connection.forward)) {
        connection.open = false;  // closed or broken: no longer polled
        // The rebuild waits until this pass is over, so polled and indexOf still match for the
        // remaining entries.
        rebuild = true;
      }
    }
  }
}

}  // namespace bench
}  // namespace zamu
