// A test's viewer of the page's event stream: reads GET /events on a thread of its own with
// cpp-httplib's client and keeps every Server-Sent Event it parsed.
#ifndef ZAMU_TESTS_BLOB_VIEW_SSE_CLIENT_H_
#define ZAMU_TESTS_BLOB_VIEW_SSE_CLIENT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zamu {

struct SseMessage {
  std::string event;  // "message" when the stream named none
  std::string id;
  std::string data;
};

class SseClient {
 public:
  explicit SseClient(int port, const std::string& path = "/events");
  ~SseClient();  // stops reading at the next message and closes
  SseClient(const SseClient&) = delete;
  SseClient& operator=(const SseClient&) = delete;

  using Condition = std::function<bool(const std::vector<SseMessage>&)>;
  // Waits until `done` holds for the messages so far, or the stream ends, or the time-out.
  bool WaitFor(const Condition& done, std::chrono::milliseconds timeout);

  std::vector<SseMessage> messages() const;
  bool ended() const;
  int status() const;  // the response's status once it came, else 0

 private:
  void Parse(const char* data, size_t length);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SseMessage> messages_;
  std::string pending_;
  int status_ = 0;
  bool ended_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// Messages of one kind, in the order they came.
std::vector<SseMessage> OfEvent(const std::vector<SseMessage>& messages, const std::string& event);

}  // namespace zamu

#endif  // ZAMU_TESTS_BLOB_VIEW_SSE_CLIENT_H_
