#include "tools/touch_tracker/page_server.h"

#include <websocketpp/config/core.hpp>
#include <websocketpp/server.hpp>

#include "tools/common/listener.h"

namespace zamu {
namespace touch {
namespace {

using WsServer = websocketpp::server<websocketpp::config::core>;

// A request head bigger than this is refused: the page's requests are a few hundred bytes.
constexpr size_t kMaxHeadBytes = 8192;
// A connection with this much unsent is not reading: it is closed.
constexpr size_t kMaxUnsent = 256 * 1024;
// How long a connection that was answered may take to close its end.
constexpr auto kLinger = std::chrono::seconds(2);

// What a failed send or receive means: try again at once, wait for readiness, or give up.
SocketError LastError() { return ClassifySocketError(LastSocketError()); }

std::string PlainResponse(int status, const char* reason, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" +
         body;
}

// Any value of the header counts; websocketpp judges the handshake itself later.
bool AsksForWebSocket(const websocketpp::http::parser::request& request) {
  const std::string& upgrade = request.get_header("Upgrade");
  return !upgrade.empty();
}

}  // namespace

// The websocketpp endpoint that makes the connections; it holds their settings.
struct PageServer::Endpoint {
  WsServer server;
};

// One TCP connection: its request head is read and checked here, then its bytes go to and
// from a websocketpp connection (the page's link or a plain HTTP answer).
class PageServer::Link : public ReadyHandler {
 public:
  Link(PageServer* owner, Socket fd, const Ipv4Endpoint& peer, Clock::time_point now)
      : owner_(owner), fd_(std::move(fd)), peer_(EndpointText(peer)), since_(now) {}

  ~Link() override {
    if (connection_ != nullptr) {
      // Nothing may call back into a link that has gone.
      connection_->set_write_handler(nullptr);
      connection_->set_shutdown_handler(nullptr);
      connection_->set_open_handler(nullptr);
      connection_->set_close_handler(nullptr);
      connection_->set_message_handler(nullptr);
      connection_->set_http_handler(nullptr);
    }
  }

  SocketHandle fd() const { return fd_.get(); }
  bool ended() const { return ended_; }

  void OnReady(uint32_t events) override {
    if ((events & Readiness::kWritable) != 0) Flush();
    if (!ended_ && (events & (Readiness::kReadable | Readiness::kHangUp | Readiness::kError)) != 0)
      Read();
  }

  void Send(const std::string& bytes) {
    if (connection_ == nullptr) return;
    connection_->send(bytes, websocketpp::frame::opcode::binary);  // fails only once closing
  }

  // Closes what is idle; true when the link has ended and can be freed.
  void Tick(Clock::time_point now) {
    if (ended_) return;
    // A closing link is timed from closingSince_ alone, so the idle timeout can't cut its linger
    // short. Before websocketpp has the connection, since_ stays at the accept time: sending a
    // head slowly, byte by byte, does not extend it.
    if (closing_ && now - closingSince_ > kLinger) return End();
    if (!closing_ && now - since_ > owner_->options_.idleTimeout) {
      if (page_ != 0) owner_->Note("page " + std::to_string(page_) + " (" + peer_ + ") silent");
      return End();
    }
  }

 private:
  void Read() {
    char buffer[16384];
    for (;;) {
      ptrdiff_t n = ReceiveSome(fd_.get(), buffer, sizeof buffer);
      if (n > 0) {
        if (closing_) continue;  // an answered connection: its input no longer matters
        Take(buffer, static_cast<size_t>(n));
        if (ended_) return;
        continue;
      }
      const SocketError error = n < 0 ? LastError() : SocketError::kNone;
      if (error == SocketError::kInterrupted) continue;
      if (error == SocketError::kWouldBlock) return;
      // The peer closed its end, or the connection failed.
      if (connection_ != nullptr && !closing_) connection_->eof();
      return End();
    }
  }

  // Works in two phases. Until the head is complete, bytes go both to request_, which parses them
  // for the checks, and to head_, which keeps them raw; afterwards they go straight to
  // websocketpp.
  void Take(const char* data, size_t size) {
    if (connection_ != nullptr) {
      since_ = Clock::now();
      connection_->read_all(data, size);
      return;
    }
    head_.append(data, size);
    try {
      request_.consume(data, size);
    } catch (const websocketpp::http::exception& e) {
      return Answer(400, "Bad Request", std::string("bad request: ") + e.what() + "\n");
    }
    if (!request_.ready()) {
      if (head_.size() > kMaxHeadBytes) return Answer(431, "Request Header Fields Too Large", "");
      return;
    }
    GateRequest gate;
    gate.target = request_.get_uri();
    gate.host = request_.get_header("Host");
    gate.origin = request_.get_header("Origin");
    gate.upgrade = AsksForWebSocket(request_);
    // Runs for plain HTTP and WebSocket requests alike, before websocketpp has seen a byte, so a
    // refused request never reaches ServeHttp() or Opened().
    Refusal refusal = owner_->gate_->Check(gate);
    if (refusal != Refusal::kNone) {
      owner_->CountRefusal(refusal, peer_);
      return Answer(403, "Forbidden", std::string("forbidden: ") + RefusalText(refusal) + "\n");
    }
    // Compares only the first five characters, so that a target with a query, such as
    // "/link?t=abc", passes.
    if (gate.upgrade && request_.get_uri().compare(0, 5, "/link") != 0) {
      return Answer(404, "Not Found", "not found\n");
    }
    StartConnection();
    std::string head = std::move(head_);
    // websocketpp parses the request again from its first byte, along with whatever arrived after
    // the head. Handlers such as ServeHttp() and Opened() can run inside this call.
    connection_->read_all(head.data(), head.size());
  }

  // Connects websocketpp's output and events to this link. The handlers hold a bare this, which is
  // why the destructor clears them, and they are all set before start() so that no event finds one
  // lacking.
  void StartConnection() {
    connection_ = owner_->endpoint_->server.get_connection();
    connection_->set_remote_endpoint(peer_);
    connection_->set_write_handler(
        [this](websocketpp::connection_hdl, const char* data, size_t size) {
          Write(data, size);
          return websocketpp::lib::error_code();
        });
    connection_->set_shutdown_handler([this](websocketpp::connection_hdl) {
      BeginClose();
      return websocketpp::lib::error_code();
    });
    connection_->set_http_handler([this](websocketpp::connection_hdl) { ServeHttp(); });
    connection_->set_open_handler([this](websocketpp::connection_hdl) { Opened(); });
    connection_->set_close_handler([this](websocketpp::connection_hdl) { Gone(); });
    connection_->set_message_handler(
        [this](websocketpp::connection_hdl, WsServer::message_ptr message) { Message(message); });
    connection_->start();
  }

  // Answers a request that is not a WebSocket handshake. The handler only fills in the response;
  // websocketpp then sends it through Write() and asks for the close through BeginClose().
  void ServeHttp() {
    if (connection_->get_request().get_method() != "GET") {
      connection_->set_status(websocketpp::http::status_code::method_not_allowed);
      connection_->append_header("Allow", "GET");
      connection_->set_body("only GET\n");
      return;
    }
    std::string path = connection_->get_resource();
    // Drops the query, so "/a.js?t=abc" is served as "/a.js".
    path = path.substr(0, path.find_first_of("?#"));
    HttpReply reply;
    // Without a serve callback the reply keeps the defaults of HttpReply.
    if (owner_->options_.serve) reply = owner_->options_.serve(path, request_.get_header("Host"));
    connection_->set_status(static_cast<websocketpp::http::status_code::value>(reply.status));
    connection_->replace_header("Content-Type", reply.type);
    for (const auto& [name, value] : reply.headers) connection_->replace_header(name, value);
    connection_->set_body(reply.body);
  }

  void Opened() {
    page_ = owner_->nextPage_++;
    // Entered in open_ before the listener is told, so that OnPageOpened() can already send to the
    // page.
    owner_->open_[page_] = this;
    owner_->Note("page " + std::to_string(page_) + " linked from " + peer_);
    owner_->pages_->OnPageOpened(page_);
  }

  // Reached from websocketpp's close handler and from End(), whichever comes first. It tells the
  // listener once, and only about a page that was opened: page_ is still 0 for plain HTTP and
  // refused connections. The page leaves open_ first, so a Send() to it from OnPageGone() does
  // nothing.
  void Gone() {
    if (page_ == 0 || gone_) return;
    gone_ = true;
    owner_->open_.erase(page_);
    namespace status = websocketpp::close::status;
    const auto& c = *connection_;
    const status::value local = c.get_local_close_code(), remote = c.get_remote_close_code();
    // A close the tool began has its reason; one the page began is echoed without one.
    std::string why;
    if (local != status::blank && local != status::abnormal_close &&
        !c.get_local_close_reason().empty()) {
      why = "closed (" + std::to_string(local) + " " + c.get_local_close_reason() + ")";
    } else if (remote != status::blank && remote != status::abnormal_close &&
               remote != status::no_status) {
      why = "closed by the page (" + std::to_string(remote) + ")";
    } else {
      why = "link lost";
    }
    // The protocol's own limits, which websocketpp enforces: bad messages too.
    if (local == status::message_too_big || local == status::protocol_error ||
        local == status::invalid_payload || local == status::unsupported_data) {
      ++owner_->malformed_;
    }
    owner_->Note("page " + std::to_string(page_) + " gone: " + why);
    owner_->pages_->OnPageGone(page_);
  }

  // Hands a binary message to the listener; a text message, or one the listener rejects, closes
  // the page. The policy_violation code used here is not among those Gone() counts, so one bad
  // message adds one to malformed_.
  void Message(const WsServer::message_ptr& message) {
    std::string why;
    if (message->get_opcode() != websocketpp::frame::opcode::binary) {
      why = "a text message";
    } else if (owner_->pages_->OnPageMessage(page_, message->get_payload(), &why)) {
      return;
    }
    ++owner_->malformed_;
    owner_->Note("page " + std::to_string(page_) + " sent a bad message: " + why);
    websocketpp::lib::error_code ec;
    // A close frame carries at most 125 bytes, two of them the code, so the reason is cut to 120
    // to fit. Passing ec makes close() report a failure there instead of throwing.
    connection_->close(websocketpp::close::status::policy_violation, why.substr(0, 120), ec);
  }

  // A refusal or an error before websocketpp takes the connection.
  void Answer(int status, const char* reason, const std::string& body) {
    std::string response = PlainResponse(status, reason, body);
    Write(response.data(), response.size());
    BeginClose();
  }

  void Write(const char* data, size_t size) {
    if (ended_) return;
    if (unsent_.empty()) {
      while (size > 0) {
        ptrdiff_t n = SendSome(fd_.get(), data, size);
        const SocketError error = n < 0 ? LastError() : SocketError::kNone;
        if (n > 0) {
          data += n;
          size -= static_cast<size_t>(n);
        } else if (error == SocketError::kInterrupted) {
          continue;
        } else if (error == SocketError::kWouldBlock) {
          break;
        } else {
          return End();
        }
      }
      if (size == 0) return;
      owner_->loop_->Modify(fd_.get(), Readiness::kReadable | Readiness::kWritable);
    }
    if (unsent_.size() + size > kMaxUnsent) return End();
    unsent_.append(data, size);
  }

  void Flush() {
    while (!unsent_.empty()) {
      ptrdiff_t n = SendSome(fd_.get(), unsent_.data(), unsent_.size());
      const SocketError error = n < 0 ? LastError() : SocketError::kNone;
      if (n > 0) {
        unsent_.erase(0, static_cast<size_t>(n));
      } else if (error == SocketError::kInterrupted) {
        continue;
      } else if (error == SocketError::kWouldBlock) {
        return;
      } else {
        return End();
      }
    }
    owner_->loop_->Modify(fd_.get(), Readiness::kReadable);
    if (closing_) ShutdownSend(fd_.get());
  }

  // What was written goes out, then this end closes; the peer's close ends the link.
  void BeginClose() {
    if (closing_) return;
    closing_ = true;
    closingSince_ = Clock::now();
    if (unsent_.empty()) ShutdownSend(fd_.get());
  }

  // Ends the link at once, dropping unsent bytes. It can run deep inside a websocketpp callback,
  // so it leaves the object alive for its callers and for Tick() to free. ended_ is set first,
  // which turns any Write() or End() reached from here into a no-op.
  void End() {
    if (ended_) return;
    ended_ = true;
    // Lost without a close handshake: the owner is told here. websocketpp is not (its
    // transport's fatal_error takes the lock that a read in progress holds, and End may come
    // from a write inside that read); the connection goes with the link.
    Gone();
    // Removed from the loop before the close, after which the system may give the same number to a
    // new socket.
    owner_->loop_->Remove(fd_.get());
    fd_.Reset();
  }

  PageServer* const owner_;
  Socket fd_;
  const std::string peer_;
  Clock::time_point since_;  // accepted, or last heard from as a page
  Clock::time_point closingSince_{};
  websocketpp::http::parser::request request_;
  std::string head_;
  WsServer::connection_ptr connection_;
  std::string unsent_;
  // 0 until the WebSocket opens; Tick() and Gone() take 0 to mean that there is no page to report.
  PageId page_ = 0;
  bool closing_ = false;
  bool gone_ = false;
  bool ended_ = false;
};

PageServer::PageServer(EventLoop* loop, PageServerOptions options, PageListener* pages)
    : loop_(loop),
      options_(std::move(options)),
      pages_(pages),
      endpoint_(std::make_unique<Endpoint>()) {
  WsServer& server = endpoint_->server;
  server.clear_access_channels(websocketpp::log::alevel::all);
  server.clear_error_channels(websocketpp::log::elevel::all);
  // An oversized message is refused by websocketpp and never reaches OnPageMessage().
  server.set_max_message_size(options_.maxMessageBytes);
  server.set_max_http_body_size(0);
  server.set_user_agent("zamu-tracker");
}

PageServer::~PageServer() {
  for (auto& link : links_) {
    if (!link->ended() && link->fd() != kNoSocket) loop_->Remove(link->fd());
  }
  links_.clear();
  if (listener_.valid()) loop_->Remove(listener_.get());
}

bool PageServer::Listen(std::string* error) {
  uint16_t port = options_.port;
  listener_ = BindSocket(SocketType::kStream, options_.address, &port, SocketMode::kNonBlocking,
                         error, BindReport{nullptr, "--listen 0", nullptr});
  if (!listener_.valid()) return false;
  port_ = port;
  gate_.emplace(options_.address, port_, options_.token);
  return loop_->Add(listener_.get(), Readiness::kReadable, this);
}

void PageServer::OnReady(uint32_t) {
  for (;;) {
    Ipv4Endpoint peer;
    int error = 0;
    Socket fd = AcceptConnection(listener_.get(), &peer, &error);
    if (!fd.valid()) return;
    if (links_.size() >= options_.maxConnections) {
      if (++tooMany_ == 1) Note("too many connections: further ones are closed");
      continue;
    }
    SetNoDelay(fd.get());
    auto link = std::make_unique<Link>(this, std::move(fd), peer, Clock::now());
    if (!loop_->Add(link->fd(), Readiness::kReadable, link.get())) continue;
    links_.push_back(std::move(link));
  }
}

void PageServer::Send(PageId page, const std::string& bytes) {
  auto found = open_.find(page);
  if (found != open_.end()) found->second->Send(bytes);
}

// The one place where ended links are freed during normal running, outside their own callbacks.
// Gives 250 while links remain, so that timeouts and freeing go on, and -1 when there is nothing
// to watch.
int PageServer::Tick(Clock::time_point now) {
  for (auto& link : links_) link->Tick(now);
  links_.remove_if([](const std::unique_ptr<Link>& link) { return link->ended(); });
  return links_.empty() ? -1 : 250;
}

void PageServer::Note(const std::string& line) const {
  if (options_.log) options_.log(line);
}

void PageServer::CountRefusal(Refusal why, const std::string& peer) {
  // Each reason for refusal has its own count, indexed by its enum value.
  uint64_t count = ++refused_[static_cast<int>(why)];
  // The first ten, then at every power of ten.
  uint64_t c = count;
  while (c > 10 && c % 10 == 0) c /= 10;
  if (count <= 10 || c == 1) {
    Note("refused " + peer + ": " + RefusalText(why) + " (" + std::to_string(count) + " so far)");
  }
}

}  // namespace touch
}  // namespace zamu
