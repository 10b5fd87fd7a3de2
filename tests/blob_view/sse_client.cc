/*
 * Reads an event stream on a background thread and cuts it into messages that a test can wait for.
 * The constructor starts the reader, which feeds each received chunk to Parse; mutex_ guards the
 * messages, status and end flag shared with the callers. Each change notifies changed_, which
 * WaitFor sleeps on, and the destructor raises stop_ and joins the thread.
 */
#include "tests/blob_view/sse_client.h"

#include <httplib.h>

namespace zamu {

SseClient::SseClient(int port, const std::string& path) {
  reader_ = std::thread([this, port, path] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto result = client.Get(
        path.c_str(),
        [this](const httplib::Response& response) {
          std::lock_guard<std::mutex> lock(mutex_);
          status_ = response.status;
          changed_.notify_all();
          // Returning false makes the client give up the request, so stop_ takes effect only when
          // headers or data arrive, or the read times out.
          return !stop_;
        },
        [this](const char* data, size_t length) {
          Parse(data, length);
          return !stop_;
        });
    std::lock_guard<std::mutex> lock(mutex_);
    if (result && status_ == 0) status_ = result->status;
    ended_ = true;
    changed_.notify_all();
  });
}

SseClient::~SseClient() {
  stop_ = true;
  reader_.join();
}

void SseClient::Parse(const char* data, size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.append(data, length);
  size_t end;
  while ((end = pending_.find("\n\n")) != std::string::npos) {
    // Keeps the first of the two newlines, so each line in the block ends in one and the find
    // below always succeeds. For "id: 1\ndata: x\n\n", end is 13: the block takes 14 characters
    // and 15 are erased. An unfinished block stays in pending_ for the next chunk.
    std::string block = pending_.substr(0, end + 1);
    pending_.erase(0, end + 2);
    SseMessage message{"message", "", ""};
    bool any = false;
    size_t start = 0;
    while (start < block.size()) {
      size_t stop = block.find('\n', start);
      std::string line = block.substr(start, stop - start);
      start = stop + 1;
      if (line.empty() || line[0] == ':') continue;  // a comment
      size_t colon = line.find(':');
      std::string field = line.substr(0, colon);
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      any = true;
      if (field == "event") message.event = value;
      if (field == "id") message.id = value;
      if (field == "data") message.data += value;
    }
    if (any) messages_.push_back(message);
  }
  changed_.notify_all();
}

bool SseClient::WaitFor(const Condition& done, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition runs with mutex_ held, so it must not call this client's own accessors, which
  // lock it again.
  changed_.wait_for(lock, timeout, [&] { return ended_ || done(messages_); });
  return done(messages_);
}

std::vector<SseMessage> SseClient::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool SseClient::ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

int SseClient::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::vector<SseMessage> OfEvent(const std::vector<SseMessage>& messages, const std::string& event) {
  std::vector<SseMessage> found;
  for (const SseMessage& message : messages) {
    if (message.event == event) found.push_back(message);
  }
  return found;
}

}  // namespace zamu
