#include "tools/http_guard/guarded_server.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/common/socket.h"
#include "tools/http_guard/host_rule.h"
#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace http_guard {
namespace {

using Clock = std::chrono::steady_clock;

// Set on the listener's thread while it refuses a connection inline (the cap was reached).
thread_local bool refusingInline = false;

std::chrono::milliseconds Duration(time_t seconds, time_t microseconds) {
  return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

// A call that a signal interrupted is made again.
template <typename Call>
ptrdiff_t Retried(Call call) {
  ptrdiff_t result;
  do {
    result = call();
  } while (result < 0 && ClassifySocketError(LastSocketError()) == SocketError::kInterrupted);
  return result;
}

// A connection's stream with deadlines of its own: reads end at the request's deadline (and each
// waits at most the read time-out), writes wait at most the write time-out, and every wait ends
// at once when the server's stop bell rings. Reads are buffered, as the library's own stream
// does, since it reads the head byte by byte.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(socket_t sock, SocketHandle stop, Clock::time_point readDeadline,
                std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
      : sock_(sock),
        stop_(stop),
        readDeadline_(readDeadline),
        readTimeout_(readTimeout),
        writeTimeout_(writeTimeout) {
    // A blocking send of a large piece still returns when the peer stops reading.
    sockets::SetSendTimeout(sock_, writeTimeout);
  }

  bool is_readable() const override {
    if (next_ < end_) return true;
    const Clock::time_point now = Clock::now();
    if (now >= readDeadline_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - now);
    return Wait(kPollIn, std::min(readTimeout_, left + std::chrono::milliseconds(1)));
  }

  bool is_writable() const override { return Wait(kPollOut, writeTimeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (next_ == end_) {
      if (!is_readable()) return -1;
      const ptrdiff_t got = Retried([&] { return ReceiveSome(sock_, buffer_, sizeof buffer_); });
      if (got <= 0) return got;
      next_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t taken = std::min(size, end_ - next_);
    std::memcpy(ptr, buffer_ + next_, taken);
    next_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return Retried([&] { return SendSome(sock_, ptr, size); });
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockets::PeerName(sock_, &ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockets::LocalName(sock_, &ip, &port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // True when `events` (or an error or hang-up, which the next call reports) came in time and
  // the server is not stopping.
  bool Wait(short events, std::chrono::milliseconds timeout) const {
    PollEntry entries[2];
    entries[0].socket = sock_;
    entries[0].events = events;
    entries[1].socket = stop_;
    entries[1].events = kPollIn;
    const size_t count = stop_ != kNoSocket ? 2 : 1;
    const int ready =
        PollSockets(entries, count, static_cast<int>(std::max<int64_t>(timeout.count(), 0)));
    return ready > 0 && (count == 1 || entries[1].revents == 0);
  }

  socket_t sock_;
  SocketHandle stop_;  // readable once the server stops; kNoSocket when it has no bell
  Clock::time_point readDeadline_;
  std::chrono::milliseconds readTimeout_;
  std::chrono::milliseconds writeTimeout_;
  char buffer_[4096];
  size_t next_ = 0;
  size_t end_ = 0;
};

}  // namespace

// The listener hands each accepted connection here: a thread of the pool serves it while a slot
// is free; otherwise it is refused on the listener's thread, so no connection waits in a queue
// holding its descriptor.
class GuardedServer::Workers : public httplib::TaskQueue {
 public:
  Workers(GuardedServer& server, size_t threads) : server_(server), pool_(threads) {}

  void enqueue(std::function<void()> serve) override {
    if (!server_.TakeSlot()) {
      refusingInline = true;
      serve();  // process_and_close_socket, which refuses
      refusingInline = false;
      return;
    }
    pool_.enqueue([this, serve = std::move(serve)] {
      serve();
      server_.GiveSlot();
    });
  }

  void shutdown() override { pool_.shutdown(); }

 private:
  GuardedServer& server_;
  httplib::ThreadPool pool_;
};

GuardedServer::GuardedServer(const GuardLimits& limits) : limits_(limits) {
  // Without a bell (no socket left for it) Stop still shuts every connection, which ends its
  // waits on Linux; elsewhere they end at their deadlines.
  std::string unused;
  if (bell_.Open(&unused)) stop_ = bell_.watched();
  const size_t threads = std::max<size_t>(limits_.connections, 1);
  new_task_queue = [this, threads] { return new Workers(*this, threads); };
  Server::set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (!HostAllowed(request.get_header_value("Host"), servedHost_, servedPort_)) {
          response.status = 403;
          response.set_content("this server answers only requests for its own address\n",
                               "text/plain; charset=utf-8");
          return HandlerResponse::Handled;
        }
        return routes_ ? routes_(request, response) : HandlerResponse::Unhandled;
      });
}

GuardedServer::~GuardedServer() { Stop(); }

int GuardedServer::Bind(const std::string& host, int port) {
  sockets::ClearSocketError();
  const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  if (bound > 0) {
    servedHost_ = host;
    servedPort_ = bound;
  }
  return bound > 0 ? bound : -1;
}

httplib::Server& GuardedServer::set_pre_routing_handler(HandlerWithResponse handler) {
  routes_ = std::move(handler);
  return *this;
}

void GuardedServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_ && stop_ != kNoSocket) bell_.Raise();
    stopping_ = true;
    // Served connections are closed only by their own thread, after leaving the set under the
    // mutex, so no descriptor here has been closed and reused meanwhile.
    for (socket_t sock : open_) sockets::Shut(sock);
  }
  stop();
}

size_t GuardedServer::open_connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

bool GuardedServer::TakeSlot() {
  if (inService_.load() >= limits_.connections) return false;
  ++inService_;
  return true;
}

void GuardedServer::Refuse(socket_t sock) {
  ++refused_;
  static constexpr char kBusy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  if (SetNonBlocking(sock)) (void)SendSome(sock, kBusy, sizeof kBusy - 1);  // never waits
  sockets::Shut(sock);
  CloseSocket(sock);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  if (refusingInline) {
    Refuse(sock);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      CloseSocket(sock);
      return false;
    }
    open_.insert(sock);
  }
  GuardedStream stream(sock, stop_, Clock::now() + limits_.headDeadline,
                       Duration(read_timeout_sec_, read_timeout_usec_),
                       Duration(write_timeout_sec_, write_timeout_usec_));
  bool closedByPeer = false;
  const bool served = process_request(stream, /*close_connection=*/true, closedByPeer,
                                      [](httplib::Request& request) {
                                        // The whole answer, never parts: a request for many
                                        // ranges would multiply it.
                                        request.ranges.clear();
                                      });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(sock);
  }
  sockets::Shut(sock);
  CloseSocket(sock);
  return served;
}

}  // namespace http_guard
}  // namespace zamu
