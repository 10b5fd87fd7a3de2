#include "tools/blob_view/view_server.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "tools/blob_view/view_page.h"
#include "tools/common/socket.h"
#include "tools/http_guard/guarded_server.h"
#include "tools/http_guard/socket_calls.h"

namespace zamu {
namespace blob_view {
namespace {

// Kernel buffering for each stream, so that a tab that stops reading is found out after a
// bounded amount of data rather than after the kernel's largest buffer.
constexpr int kSendBufferBytes = 256 * 1024;
// Connections at once, each on a thread: every open stream holds one, and page loads need a few
// more. Past them a connection is refused at once, far below any descriptor limit.
constexpr size_t kSpareConnections = 8;
// How long an idle stream waits before writing a comment, which finds a closed tab.
constexpr std::chrono::seconds kKeepAlive{1};

void ListenerOptions(socket_t sock) {
  http_guard::sockets::ListenAlone(sock);  // a second server on the same port must fail
  http_guard::sockets::SetSendBuffer(sock, kSendBufferBytes);  // accepted sockets inherit it
}

void Plain(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

struct ViewServer::Impl {
  ViewServerSettings settings;
  std::unique_ptr<ViewFeed> feed = std::make_unique<ViewFeed>();
  std::unique_ptr<http_guard::GuardedServer> server;
  int port = 0;
  std::thread listener;
  std::atomic<bool> listenerDone{false};
  std::thread ticker;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool started = false;
  bool portInUse = false;

  void Routes() {
    server->set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
          if (request.path != "/" && request.path != "/events") {
            Plain(response, 404, "not found\n");
            return httplib::Server::HandlerResponse::Handled;
          }
          if (request.method != "GET") {
            response.set_header("Allow", "GET");
            Plain(response, 405, "only GET\n");
            return httplib::Server::HandlerResponse::Handled;
          }
          return httplib::Server::HandlerResponse::Unhandled;
        });
    server->Get("/", [](const httplib::Request&, httplib::Response& response) {
      std::string_view page = ViewPage();
      response.set_header("Cache-Control", "no-store");
      // Nothing but this page's own inline style and script, and its own event stream.
      response.set_header("Content-Security-Policy",
                          "default-src 'none'; script-src 'unsafe-inline'; "
                          "style-src 'unsafe-inline'; connect-src 'self'; img-src data:; "
                          "frame-ancestors 'none'");
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_content(page.data(), page.size(), "text/html; charset=utf-8");
    });
    server->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
      std::shared_ptr<Viewer> viewer = feed->Subscribe();
      if (viewer == nullptr) {
        Plain(response, 503, "too many viewers\n");
        return;
      }
      response.set_header("Cache-Control", "no-store");
      ViewFeed* feedOfStream = feed.get();
      response.set_chunked_content_provider(
          "text/event-stream",
          [viewer](size_t, httplib::DataSink& sink) {
            std::string batch;
            if (!viewer->Take(std::chrono::steady_clock::now() + kKeepAlive, &batch)) {
              return false;  // closed or cut off: end the stream
            }
            if (batch.empty()) batch = ":\n\n";
            return sink.write(batch.data(), batch.size());
          },
          [feedOfStream, viewer](bool) { feedOfStream->Unsubscribe(viewer); });
    });
  }

  void Tick() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, settings.statePeriod, [this] { return stopping; })) {
      lock.unlock();
      feed->Tick();
      lock.lock();
    }
  }
};

ViewServer::ViewServer() : impl_(std::make_unique<Impl>()) {}

ViewServer::~ViewServer() { Stop(); }

bool ViewServer::Start(const ViewServerSettings& settings, std::string* error) {
  Impl& impl = *impl_;
  impl.settings = settings;
  impl.feed = std::make_unique<ViewFeed>(settings.limits);
  http_guard::GuardLimits guard;
  guard.headDeadline = settings.headDeadline;
  guard.connections = settings.limits.viewers + kSpareConnections;
  impl.server = std::make_unique<http_guard::GuardedServer>(guard);
  impl.server->set_socket_options(ListenerOptions);
  auto stall = std::chrono::duration_cast<std::chrono::microseconds>(settings.stallTimeout);
  impl.server->set_write_timeout(stall.count() / 1000000, stall.count() % 1000000);
  impl.server->set_payload_max_length(64 * 1024);
  impl.Routes();

  impl.port = impl.server->Bind(settings.host, settings.port);
  if (impl.port <= 0) {
    const int cause = LastSocketError();
    impl.portInUse = ClassifySocketError(cause) == SocketError::kAddressInUse;
    *error = "cannot serve the view on " + settings.host + ":" + std::to_string(settings.port) +
             ": " + (cause != 0 ? SocketErrorText(cause) : "not an address of this machine");
    return false;
  }
  impl.started = true;
  impl.listener = std::thread([&impl] {
    impl.server->listen_after_bind();
    impl.listenerDone = true;
  });
  // The library's stop does nothing until its loop runs: wait for that, so Stop always ends it.
  while (!impl.server->is_running() && !impl.listenerDone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl.ticker = std::thread([&impl] { impl.Tick(); });
  return true;
}

void ViewServer::Stop() {
  Impl& impl = *impl_;
  if (!impl.started) return;
  impl.started = false;
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.stopping = true;
  }
  impl.wake.notify_all();
  impl.ticker.join();
  impl.feed->Close();   // wakes every stream's thread, so the server's pool can finish
  impl.server->Stop();  // and ends every connection, whatever its peer does
  impl.listener.join();
}

int ViewServer::port() const { return impl_->port; }

bool ViewServer::portInUse() const { return impl_->portInUse; }

std::string ViewServer::url() const {
  const std::string& host = impl_->settings.host;
  bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl_->port) + "/";
}

ViewFeed& ViewServer::feed() { return *impl_->feed; }

}  // namespace blob_view
}  // namespace zamu

#if defined(__SANITIZE_THREAD__)
// cpp-httplib comes as a library built without ThreadSanitizer, so the sanitizer cannot see how
// its threads synchronise and reports its own string copies between them; those reports say
// nothing about this code, whose shared state is all under its own mutexes.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\n";
}
#endif
