// A test's stand-in for the touch page: a WebSocket client on loopback (masked frames, as a
// browser sends), and plain HTTP requests. Every wait is bounded by a time-out.
#ifndef ZAMU_TESTS_TOUCH_TRACKER_PAGE_CLIENT_H_
#define ZAMU_TESTS_TOUCH_TRACKER_PAGE_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace zamu {

struct HttpAnswer {
  int status = -1;  // -1: no answer
  std::string head, body;
};

// One request on a connection of its own; the answer read to the server's close.
HttpAnswer HttpRequest(uint16_t port, const std::string& request,
                       std::chrono::milliseconds timeout);
std::string GetRequest(const std::string& target, const std::string& host);

class PageClient {
 public:
  PageClient() = default;
  ~PageClient();
  PageClient(const PageClient&) = delete;
  PageClient& operator=(const PageClient&) = delete;

  // Asks for a WebSocket on `target`; the status of the answer (101 once linked).
  int Open(uint16_t port, const std::string& target, const std::string& host,
           const std::string& origin, std::chrono::milliseconds timeout);

  bool SendBinary(const std::string& payload) { return SendFrame(0x2, payload); }
  bool SendText(const std::string& payload) { return SendFrame(0x1, payload); }

  struct Message {
    int opcode = 0;  // 0x2 binary, 0x8 close (payload: code and reason)
    std::string payload;
  };
  // The next message; false on time-out or when the server closed the connection.
  bool Receive(Message* message, std::chrono::milliseconds timeout);
  // The close handshake, as a tab that closes does: a close frame, then the server's.
  bool Close(std::chrono::milliseconds timeout);
  // Gone without a word, as a phone that loses its network (seen here as a reset).
  void Drop();
  // A close frame and at once a reset: the tool's answer to the close finds no one.
  void CloseAndDrop();

 private:
  bool SendFrame(int opcode, const std::string& payload);
  bool Fill(size_t bytes, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string in_;
};

}  // namespace zamu

#endif  // ZAMU_TESTS_TOUCH_TRACKER_PAGE_CLIENT_H_
