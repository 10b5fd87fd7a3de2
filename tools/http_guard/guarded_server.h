// A cpp-httplib server for a page that a tool serves on this machine, safe against the peers a
// page meets: every request's head must arrive within a deadline, the connections open at once
// are capped (past the cap a connection is answered 503 and closed at once, so a crowd of idle
// peers cannot take the process's descriptors), Range requests are answered in full, requests
// whose Host is not this server's (HostAllowed) are answered 403, and Stop ends every connection
// at once, whatever its peer does. One request per connection.
#ifndef ZAMU_TOOLS_HTTP_GUARD_GUARDED_SERVER_H_
#define ZAMU_TOOLS_HTTP_GUARD_GUARDED_SERVER_H_

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

#include "tools/common/socket.h"
#include "tools/common/stop_bell.h"

namespace zamu {
namespace http_guard {

struct GuardLimits {
  // From the start of a connection's service to the end of its request (head and body).
  std::chrono::milliseconds headDeadline{3000};
  // Connections served at once, each on a thread of its own, long-lived streams included.
  size_t connections = 24;
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const GuardLimits& limits);
  ~GuardedServer() override;
  GuardedServer(const GuardedServer&) = delete;
  GuardedServer& operator=(const GuardedServer&) = delete;

  // Binds as bind_to_port does (bind_to_any_port for port 0) and serves requests naming this
  // address from then on. The bound port, or -1 (LastSocketError tells why, 0 when the address
  // was not one of this machine's).
  int Bind(const std::string& host, int port);

  // Runs after the guard's own checks, for the requests they let through. Hides the base
  // class's setter of the same name, which the guard uses itself.
  Server& set_pre_routing_handler(HandlerWithResponse handler);

  // Stops listening, rings the stop bell that every connection's wait watches and shuts every
  // connection; listen_after_bind returns once the threads that served them are done, which no
  // peer can hold up. Any thread.
  void Stop();

  size_t open_connections() const;
  uint64_t refused_connections() const { return refused_.load(); }

 private:
  class Workers;

  bool process_and_close_socket(socket_t sock) override;
  void Refuse(socket_t sock);
  bool TakeSlot();
  void GiveSlot() { --inService_; }

  const GuardLimits limits_;
  std::string servedHost_;
  int servedPort_ = -1;
  HandlerWithResponse routes_;

  std::atomic<size_t> inService_{0};  // taken by the listener, given back by the workers
  std::atomic<uint64_t> refused_{0};
  mutable std::mutex mutex_;
  std::set<socket_t> open_;  // the connections being served; shut by Stop
  bool stopping_ = false;
  StopBell bell_;
  SocketHandle stop_ = kNoSocket;  // the bell's end the connections watch
};

}  // namespace http_guard
}  // namespace zamu

#endif  // ZAMU_TOOLS_HTTP_GUARD_GUARDED_SERVER_H_
