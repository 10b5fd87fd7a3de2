// The page's web server on loopback: the page and the stream answer, events arrive on the
// stream in order, bad requests are refused, and a tab that never reads is dropped while
// delivery goes on.
#include "tools/blob_view/view_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/blob_view/sse_client.h"
#include "tools/blob_view/view_page.h"

namespace zamu {
namespace blob_view {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{60000};

ViewServerSettings Loopback() {
  ViewServerSettings settings;
  settings.port = 0;
  settings.statePeriod = milliseconds(50);
  return settings;
}

class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(settings_, &error)) << error;
  }

  ViewEvent Event(int32_t cmd, int32_t cid, const std::string& json) {
    ViewEvent event;
    event.cmd = cmd;
    event.cid = cid;
    event.addressJson = "\"127.0.0.1:4000\"";
    event.json = json;
    return event;
  }

  // Waits until the feed has `count` viewers.
  bool ViewersReach(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (server_.feed().viewers() != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  ViewServerSettings settings_ = Loopback();
  ViewServer server_;
};

TEST_F(ViewServerTest, ServesThePage) {
  httplib::Client client("127.0.0.1", server_.port());
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(page->body.find("<canvas id=\"field\""), std::string::npos);
  EXPECT_NE(page->body.find("new EventSource('/events')"), std::string::npos);
  EXPECT_EQ(page->body.find("http"), std::string::npos) << "the page fetches nothing else";
  EXPECT_EQ(server_.url(), "http://127.0.0.1:" + std::to_string(server_.port()) + "/");
}

TEST_F(ViewServerTest, StreamsTheStateThenEveryEventInOrder) {
  SseClient viewer(server_.port());
  ASSERT_TRUE(ViewersReach(1));
  server_.feed().Publish(Event(0, 1, "{\"CMD\":0,\"CID\":1}"));
  for (int i = 0; i < 5; ++i) {
    server_.feed().Publish(Event(3, 1, "{\"CMD\":3,\"CID\":1,\"VEV\":[]}"));
  }
  server_.feed().Publish(Event(2, 1, "{\"CMD\":2,\"CID\":1}"));

  auto sevenDelivered = [](const std::vector<SseMessage>& messages) {
    return OfEvent(messages, "delivered").size() >= 7;
  };
  ASSERT_TRUE(viewer.WaitFor(sevenDelivered, kPatience));
  std::vector<SseMessage> messages = viewer.messages();
  EXPECT_EQ(viewer.status(), 200);
  EXPECT_EQ(messages.front().event, "state");
  std::vector<SseMessage> delivered = OfEvent(messages, "delivered");
  for (size_t i = 0; i < delivered.size(); ++i) {
    EXPECT_EQ(delivered[i].id, std::to_string(i + 1));
    EXPECT_NE(delivered[i].data.find("\"seq\":" + std::to_string(i + 1) + ","), std::string::npos);
  }
  EXPECT_NE(delivered[0].data.find("\"address\":\"127.0.0.1:4000\",\"event\":{\"CMD\":0,"),
            std::string::npos)
      << delivered[0].data;
  EXPECT_NE(delivered[6].data.find("\"event\":{\"CMD\":2,\"CID\":1}}"), std::string::npos);

  // The state that follows shows the connection closed.
  auto closedState = [](const std::vector<SseMessage>& messages) {
    for (const SseMessage& state : OfEvent(messages, "state")) {
      if (state.data.find("\"open\":false") != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(viewer.WaitFor(closedState, kPatience));
}

struct BadRequest {
  const char* request;
  const char* statusLine;
};

class RefusesRequests : public ViewServerTest, public ::testing::WithParamInterface<BadRequest> {};

// Sends raw bytes and answers everything until the server closes.
std::string Exchange(int port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
  }
  ::close(fd);
  return answer;
}

// The request with "Host: a" naming the server as a browser would.
std::string NamingTheServer(std::string request, int port) {
  const std::string placeholder = "Host: a\r\n";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (size_t at = request.find(placeholder); at != std::string::npos;
       at = request.find(placeholder, at + host.size())) {
    request.replace(at, placeholder.size(), host);
  }
  return request;
}

TEST_P(RefusesRequests, WithTheRightStatus) {
  std::string answer =
      Exchange(server_.port(), NamingTheServer(GetParam().request, server_.port()));
  EXPECT_EQ(answer.rfind(GetParam().statusLine, 0), 0u) << answer;
  // Nothing after the refusal: the connection ends, whatever followed in the request.
  EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RefusesRequests,
    ::testing::Values(BadRequest{"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 14\r\n\r\n"
                                 "GET / HTTP/1.1\r\nHost: a\r\n\r\n",
                                 "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\n"},
                      BadRequest{"PUT /events HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n",
                                 "HTTP/1.1 405 "},
                      BadRequest{"DELETE / HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 "},
                      BadRequest{"OPTIONS /events HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 "},
                      BadRequest{"HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 "},
                      BadRequest{"GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404 "},
                      BadRequest{"GET /events/x HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404 "},
                      BadRequest{"POST /nothing HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n",
                                 "HTTP/1.1 404 "},
                      BadRequest{"BREW / HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 400 "},
                      BadRequest{"not http at all\r\n\r\n", "HTTP/1.1 400 "}));

TEST_F(ViewServerTest, AnswersOnlyRequestsThatNameIt) {
  // A site that points its own name at this machine must not read the page or its stream.
  const std::string port = std::to_string(server_.port());
  struct Case {
    std::string path, host, statusLine;
  };
  const Case cases[] = {
      {"/", "127.0.0.1:" + port, "HTTP/1.1 200 "},
      {"/", "localhost:" + port, "HTTP/1.1 200 "},
      {"/", "attacker.example:" + port, "HTTP/1.1 403 "},
      {"/events", "attacker.example:" + port, "HTTP/1.1 403 "},
      {"/", "127.0.0.1:1" + port, "HTTP/1.1 403 "},
  };
  for (const Case& c : cases) {
    std::string answer =
        Exchange(server_.port(), "GET " + c.path + " HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n");
    EXPECT_EQ(answer.rfind(c.statusLine, 0), 0u) << c.path << " for " << c.host << ": " << answer;
  }
  std::string noHost = Exchange(server_.port(), "GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(noHost.rfind("HTTP/1.1 403 ", 0), 0u) << noHost;
}

TEST_F(ViewServerTest, AnswersThePageWholeWhateverRangesAreAsked) {
  // 2,000 times the whole page in 6 KB of head, had the server answered each range.
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 2000; ++i) ranges += ",0-";
  std::string answer = Exchange(
      server_.port(), NamingTheServer("GET / HTTP/1.1\r\nHost: a\r\nRange: " + ranges + "\r\n\r\n",
                                      server_.port()));
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 200);
  const size_t head = answer.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(answer.size() - head - 4, ViewPage().size());
}

// The process's open descriptors.
int OpenDescriptors() {
  int count = 0;
  for (int fd = 0; fd < 65536; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
  return count;
}

// Connections that send a request's head one byte at a time, and never finish it, until told to
// stop; a connection the server closed is left alone.
class SlowHeads {
 public:
  SlowHeads(int port, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fds_.push_back(fd);
      } else {
        ::close(fd);
      }
    }
    dribbler_ = std::thread([this] {
      const std::string head = "GET / HTTP/1.1\r\nX-Slow: ";
      for (size_t sent = 0; !stop_; ++sent) {
        const char byte = sent < head.size() ? head[sent] : 'z';
        for (int fd : fds_) ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(milliseconds(20));
      }
    });
  }
  ~SlowHeads() {
    Stop();
    for (int fd : fds_) ::close(fd);
  }
  void Stop() {
    stop_ = true;
    if (dribbler_.joinable()) dribbler_.join();
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread dribbler_;
};

TEST(ViewServer, SlowHeadsHoldNeitherThePageNorItsDescriptorsNorItsStop) {
  ViewServerSettings settings = Loopback();
  settings.headDeadline = milliseconds(300);
  auto server = std::make_unique<ViewServer>();
  std::string error;
  ASSERT_TRUE(server->Start(settings, &error)) << error;

  const int before = OpenDescriptors();
  // Far more than the page serves at once.
  SlowHeads slow(server->port(), 4 * (settings.limits.viewers + 8));
  ASSERT_EQ(slow.size(), 4 * (settings.limits.viewers + 8));

  // The server keeps at most its cap of them (and, once their deadline passed, none); the rest
  // are refused at once rather than queued with their descriptors.
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  const int bound = before + static_cast<int>(slow.size() + settings.limits.viewers + 8);
  while (OpenDescriptors() > bound && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_LE(OpenDescriptors(), bound);

  // The page answers meanwhile.
  int status = 0;
  while (status != 200 && std::chrono::steady_clock::now() < deadline) {
    httplib::Client client("127.0.0.1", server->port());
    auto page = client.Get("/");
    status = page ? page->status : 0;
  }
  EXPECT_EQ(status, 200);

  // And the server stops while they go on.
  SlowHeads more(server->port(), settings.limits.viewers + 8);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    server->Stop();
    stopped = true;
  });
  while (!stopped && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(stopped) << "Stop waits on the peers";
  more.Stop();
  slow.Stop();
  stopper.join();
}

TEST_F(ViewServerTest, RefusesViewersBeyondTheLimitAndEndsStreamsWhenStopped) {
  std::vector<std::unique_ptr<SseClient>> viewers;
  for (size_t i = 0; i < settings_.limits.viewers; ++i) {
    viewers.push_back(std::make_unique<SseClient>(server_.port()));
  }
  ASSERT_TRUE(ViewersReach(settings_.limits.viewers));
  httplib::Client client("127.0.0.1", server_.port());
  auto refused = client.Get("/events");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);

  server_.Stop();
  for (auto& viewer : viewers) {
    EXPECT_TRUE(viewer->WaitFor([](const std::vector<SseMessage>&) { return false; }, kPatience) ||
                viewer->ended());
  }
}

TEST(ViewServer, ASecondServerOnTheSamePortFails) {
  ViewServer first;
  std::string error;
  ASSERT_TRUE(first.Start(Loopback(), &error)) << error;
  ViewServerSettings same = Loopback();
  same.port = first.port();
  ViewServer second;
  EXPECT_FALSE(second.Start(same, &error));
  EXPECT_NE(error.find("cannot serve the view on 127.0.0.1:" + std::to_string(first.port()) +
                       ": Address already in use"),
            std::string::npos)
      << error;
}

// A tab that connects and then never reads, with a small receive window.
class StalledTab {
 public:
  explicit StalledTab(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int bytes = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string request = NamingTheServer("GET /events HTTP/1.1\r\nHost: a\r\n\r\n", port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                     static_cast<ssize_t>(request.size());
  }
  ~StalledTab() { ::close(fd_); }
  bool connected() const { return connected_; }

  // Reads what the server had sent before it gave the tab up, to the end.
  size_t ReadToEnd() {
    timeval patience{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    size_t total = 0;
    char buffer[65536];
    ssize_t got;
    while ((got = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) total += static_cast<size_t>(got);
    return total;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Whether a tab is dropped depends on what it was sent, never on how fast this machine is: the
// flood goes in small batches, each published once the reading tab has the last one, so what is
// on its way to that tab always fits its socket's buffer and no write to it ever waits. The tab
// that never reads fills its buffers, then its queue, and is cut off after a bounded number of
// batches (or ended earlier by the write time-out).
TEST(ViewServer, ATabThatNeverReadsIsDroppedWhileDeliveryGoesOn) {
  ViewServerSettings settings = Loopback();
  settings.statePeriod = milliseconds(500);  // states never fill a reading tab's queue
  ViewServer server;
  std::string error;
  ASSERT_TRUE(server.Start(settings, &error)) << error;
  ViewFeed& feed = server.feed();

  SseClient reading(server.port());
  StalledTab stalled(server.port());
  ASSERT_TRUE(stalled.connected());
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (feed.viewers() != 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(feed.viewers(), 2u);

  // Frames of 200 blobs (12 kB each), four in a batch, and a connection event ending the batch.
  std::string blob = "{\"id\":7,\"x\":0.5,\"y\":0.25,\"dx\":0.01,\"dy\":-0.02,\"accel\":0},";
  std::string frame = "{\"CMD\":3,\"CID\":1,\"VEV\":[";
  for (int i = 0; i < 200; ++i) frame += blob;
  frame.back() = ']';
  frame += "}";
  ViewEvent frameEvent{3, 1, 200, "\"127.0.0.1:4000\"", frame};
  ViewEvent failed{1, 0, 0, "\"127.0.0.1:1\"", "{\"CMD\":1,\"CID\":0}"};
  constexpr int kFramesPerBatch = 4;
  // The stalled tab's socket buffers hold some ten batches and its queue 256 messages, one
  // batch's connection event each: far fewer than this bound, reached only if it is kept.
  constexpr int kMostBatches = 2000;
  uint64_t seq = 0, failures = 0;
  size_t publishedBytes = 0;
  auto has = [](uint64_t want) {
    return [want](const std::vector<SseMessage>& messages) {
      for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->event != "delivered") continue;
        uint64_t id = std::stoull(m->id);
        if (id <= want) return id == want;
      }
      return false;
    };
  };
  for (int batch = 0; batch < kMostBatches && feed.viewers() == 2; ++batch) {
    for (int i = 0; i < kFramesPerBatch; ++i) {
      feed.Publish(frameEvent);
      ++seq;
      publishedBytes += frame.size();
    }
    feed.Publish(failed);
    ++seq;
    ++failures;
    ASSERT_TRUE(reading.WaitFor(has(seq), kPatience)) << "the reading tab lost event " << seq;
  }
  deadline = std::chrono::steady_clock::now() + kPatience;
  while (feed.viewers() != 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(feed.viewers(), 1u) << "the stalled tab is still attached";
  feed.Publish(failed);
  ++failures;
  EXPECT_GT(feed.dropped(), 0u);

  // The reading tab got every connection event, in order, the last one included.
  auto allFailures = [failures](const std::vector<SseMessage>& messages) {
    size_t count = 0;
    for (const SseMessage& message : OfEvent(messages, "delivered")) {
      count += message.data.find("\"CMD\":1,") != std::string::npos;
    }
    return count == failures;
  };
  ASSERT_TRUE(reading.WaitFor(allFailures, kPatience));
  uint64_t previous = 0;
  for (const SseMessage& message : OfEvent(reading.messages(), "delivered")) {
    uint64_t id = std::stoull(message.id);
    EXPECT_GT(id, previous);
    previous = id;
  }
  // What the stalled tab was sent is bounded by its queue and the sockets' buffers, whatever
  // was published meanwhile.
  size_t sent = stalled.ReadToEnd();
  EXPECT_LT(sent, 4u * 1024 * 1024) << "published " << publishedBytes << " bytes";
}

}  // namespace
}  // namespace blob_view
}  // namespace zamu
