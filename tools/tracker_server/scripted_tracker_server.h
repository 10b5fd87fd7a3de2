// A tracker server for tests and tools: listens on loopback, accepts every client on its own
// thread and writes scripted bytes to each accepted connection on demand.
#ifndef ZAMU_TOOLS_TRACKER_SERVER_SCRIPTED_TRACKER_SERVER_H_
#define ZAMU_TOOLS_TRACKER_SERVER_SCRIPTED_TRACKER_SERVER_H_

#include <ace/Pipe.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zamu {

class ScriptedTrackerServer {
 public:
  // Listens on 127.0.0.1 at a port the system picks, with a full backlog. Check ok().
  ScriptedTrackerServer();
  // Stops accepting and closes every connection still open.
  ~ScriptedTrackerServer();

  ScriptedTrackerServer(const ScriptedTrackerServer&) = delete;
  ScriptedTrackerServer& operator=(const ScriptedTrackerServer&) = delete;

  // False when the listening socket or the accept thread could not be set up.
  bool ok() const { return listenFd_ != ACE_INVALID_HANDLE; }
  uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:PORT"

  // Connections are numbered 0, 1, 2 ... in the order they were accepted. Any thread may call
  // these, but a connection's Close must not overlap another call for that same connection.
  size_t AcceptedCount() const;
  // True once at least n connections have been accepted; false when the deadline passes first.
  bool WaitForConnections(size_t n, std::chrono::milliseconds deadline);

  // Writes to connection i; false when i is unknown or closed, or a write fails.
  bool Send(size_t i, const std::string& bytes);          // one write
  bool SendBytewise(size_t i, const std::string& bytes);  // one write per byte
  // One write per piece; sizes that run past the end are cut, bytes left over go in a last write.
  bool SendSplit(size_t i, const std::string& bytes, const std::vector<size_t>& pieceSizes);
  // Pieces of 1 to maxPiece bytes drawn from a generator seeded with seed (reproducible).
  bool SendRandomSplit(size_t i, const std::string& bytes, uint32_t seed, size_t maxPiece = 64);

  // Closes connection i from the server side (the client then reads end of stream).
  bool Close(size_t i);
  // Closes connection i with a reset instead of an orderly end.
  bool Reset(size_t i);
  // True once the client has closed connection i (reads end of stream or a reset); any bytes
  // the client sent are discarded. False when the deadline passes first.
  bool WaitForPeerClose(size_t i, std::chrono::milliseconds deadline);

 private:
  void AcceptLoop();
  ACE_HANDLE FdOf(size_t i) const;
  // Takes connection i out of the list; ACE_INVALID_HANDLE when unknown or closed.
  ACE_HANDLE TakeFd(size_t i);

  ACE_HANDLE listenFd_ = ACE_INVALID_HANDLE;
  ACE_Pipe wake_;  // the destructor writes to it to end the accept loop
  uint16_t port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::condition_variable accepted_;
  std::vector<ACE_HANDLE> connections_;  // accepted sockets, ACE_INVALID_HANDLE once closed
};

// Splits bytes into pieces of 1 to maxPiece bytes, reproducibly from seed.
std::vector<size_t> RandomPieceSizes(size_t total, uint32_t seed, size_t maxPiece);

// A loopback port held bound but not listening, so a connect to it is refused while this lives.
class RefusingLoopbackPort {
 public:
  RefusingLoopbackPort();
  ~RefusingLoopbackPort();

  RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
  RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

  uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:PORT"

 private:
  ACE_HANDLE fd_ = ACE_INVALID_HANDLE;
  uint16_t port_ = 0;
};

}  // namespace zamu

#endif  // ZAMU_TOOLS_TRACKER_SERVER_SCRIPTED_TRACKER_SERVER_H_
