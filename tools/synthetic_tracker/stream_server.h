// A TCP server that gives every client its own paced byte stream: one thread accepts, one
// thread per client sends. Used for synthetic streams and for replays.
#ifndef ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SERVER_H_
#define ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SERVER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "tools/synthetic_tracker/stream_socket.h"

namespace zamu {

// One piece of a client's stream and when it is due, counted from the client's connect.
struct StreamStep {
  std::chrono::microseconds at{0};
  std::string bytes;
  std::string note;  // for the log when the step is sent ("fault count-mismatch"); usually empty
};

// The stream of one client. Called only on that client's thread.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Fills the next step; false when the stream is over and the connection is to be closed.
  virtual bool Next(StreamStep* step) = 0;
};

// Makes the stream for the connection-th client accepted (0, 1, 2 ...).
using StreamSourceFactory = std::function<std::unique_ptr<StreamSource>(uint64_t connection)>;

struct StreamServerOptions {
  std::string bindAddress = "127.0.0.1";  // numeric IPv4
  uint16_t port = 0;                      // 0: one the system picks
  bool drip = false;  // one write per byte, spread evenly up to the next step's time
  // When set, called (on the clients' threads) with one line per client connected and gone
  // and per step sent with a note.
  std::function<void(const std::string& line)> log;
};

class StreamServer {
 public:
  StreamServer(StreamServerOptions options, StreamSourceFactory factory);
  ~StreamServer();  // Stop()

  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  // Binds, listens and starts accepting. On failure says why in *error, naming the address and
  // port asked for; portInUse() tells whether another socket held that port.
  bool Start(std::string* error);
  bool portInUse() const { return portInUse_; }
  // Closes the listener and every connection and joins all threads. Safe to call twice.
  void Stop();

  uint16_t port() const { return port_; }
  std::string address() const;  // "ADDR:PORT"

 private:
  struct Client {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop();
  void ReapFinishedClients();
  void ServeClient(Socket socket, uint64_t connection, Client* client, std::string peer);

  const StreamServerOptions options_;
  const StreamSourceFactory factory_;
  Socket listener_;
  StopBell bell_;  // Stop rings it once; every waiting thread then sees it
  uint16_t port_ = 0;
  bool portInUse_ = false;
  std::thread acceptThread_;
  std::list<Client> clients_;  // touched by the accept thread, and by Stop once that has ended
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_SYNTHETIC_TRACKER_STREAM_SERVER_H_
