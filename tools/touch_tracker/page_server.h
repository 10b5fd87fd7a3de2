// The page's web server on the tool's event loop: plain GET requests for the page and its
// files, and WebSocket links from pages on /link. Every request first passes the RequestGate
// (403 otherwise, counted). The WebSocket protocol is websocketpp's, fed with the bytes this
// server reads and writes itself, so that the whole tool runs on one thread and a page's
// message becomes a frame without a hand-over.
#ifndef ZAMU_TOOLS_TOUCH_TRACKER_PAGE_SERVER_H_
#define ZAMU_TOOLS_TOUCH_TRACKER_PAGE_SERVER_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/common/socket.h"
#include "tools/event_loop/event_loop.h"
#include "tools/touch_tracker/request_gate.h"

namespace zamu {
namespace touch {

using PageId = uint64_t;

// The answer to a GET request.
struct HttpReply {
  int status = 404;
  std::string type = "text/plain; charset=utf-8";
  std::string body = "not found\n";
  std::vector<std::pair<std::string, std::string>> headers;
};

class PageListener {
 public:
  virtual ~PageListener() = default;
  virtual void OnPageOpened(PageId page) = 0;
  // A message of the page. False, with *why, closes the page's link (policy violation).
  virtual bool OnPageMessage(PageId page, const std::string& bytes, std::string* why) = 0;
  // The page closed its link or lost it; called once for every page opened.
  virtual void OnPageGone(PageId page) = 0;
};

struct PageServerOptions {
  std::string address = "127.0.0.1";  // numeric IPv4
  uint16_t port = 8090;               // 0: one the system picks
  std::string token;                  // the gate's: empty, none is asked for
  size_t maxMessageBytes = 4096;      // a bigger message closes the link
  size_t maxConnections = 64;         // further ones are closed at once
  // A connection that is not a page's link by then, or a page that says nothing for this
  // long, is closed.
  std::chrono::milliseconds idleTimeout{10000};
  // GET requests that passed the gate: path (without the query) and Host header.
  std::function<HttpReply(const std::string& path, const std::string& host)> serve;
  std::function<void(const std::string& line)> log;  // -v; null: quiet
};

class PageServer : public ReadyHandler {
 public:
  using Clock = std::chrono::steady_clock;

  PageServer(EventLoop* loop, PageServerOptions options, PageListener* pages);
  ~PageServer() override;
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds and listens; the gate then knows the port.
  bool Listen(std::string* error);
  uint16_t port() const { return port_; }

  // A binary message to an open page; nothing when it has gone.
  void Send(PageId page, const std::string& bytes);
  // Closes connections that were idle too long and frees those that have ended. The time to
  // the next call, in milliseconds; -1 when no connection is open.
  int Tick(Clock::time_point now);

  uint64_t refused(Refusal why) const { return refused_[static_cast<int>(why)]; }
  uint64_t malformed() const { return malformed_; }
  uint64_t pagesOpened() const { return nextPage_ - 1; }

  void OnReady(uint32_t events) override;  // the listener: accepts

 private:
  class Link;
  friend class Link;

  void Note(const std::string& line) const;
  void CountRefusal(Refusal why, const std::string& peer);

  EventLoop* const loop_;
  const PageServerOptions options_;
  PageListener* const pages_;
  struct Endpoint;
  std::unique_ptr<Endpoint> endpoint_;
  std::optional<RequestGate> gate_;
  Socket listener_;
  uint16_t port_ = 0;
  std::list<std::unique_ptr<Link>> links_;
  std::unordered_map<PageId, Link*> open_;
  PageId nextPage_ = 1;
  std::array<uint64_t, kRefusalKinds> refused_{};
  uint64_t malformed_ = 0;
  uint64_t tooMany_ = 0;
};

}  // namespace touch
}  // namespace zamu

#endif  // ZAMU_TOOLS_TOUCH_TRACKER_PAGE_SERVER_H_
