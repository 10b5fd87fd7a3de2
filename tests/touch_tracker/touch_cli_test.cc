// zamu-tracker touch through its command line: pages played by the test over WebSocket, and
// zamu-host --json reading the frames the module delivers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <regex>

#include "tests/support/child_process.h"
#include "tests/touch_tracker/page_client.h"
#include "tests/touch_tracker/report_bytes.h"
#include "tests/tools/zamu_host_reader.h"

namespace zamu {
namespace touch {
namespace {

// Each test drives the real tracker binary as a child process, with pages on one side and a frame
// reader on the other. TouchProcess starts the tool and reads the page port, token and frame
// address from its first two output lines; Page and HostReader connect with those values, so Start
// must succeed before either is used. A Page sends touch reports and records the blob ids it is
// told, and FrameWith then looks for those ids and positions in the frames that come out. Timing
// is handled by waiting for a reply, a log text or a matching frame, not by sleeping.
const std::string kZamuTracker = ZAMU_TRACKER_BINARY;
const std::string kZamuHost = ZAMU_HOST_BINARY;
const std::string kXtra = ZAMU_XTRA_PATH;
// Generous, for sanitizer builds on a busy two-core machine; only failures wait this long.
constexpr std::chrono::milliseconds kPatience{30000};

// `zamu-tracker touch` on loopback ports of the system's choice, with a token and -v.
class TouchProcess {
 public:
  // An ASSERT that leaves a test early still ends the child here, and Stop's own checks on the
  // exit run then too.
  ~TouchProcess() {
    if (running_) Stop();
  }

  ::testing::AssertionResult Start(std::vector<std::string> extra = {}) {
    // Logged reads the child's stderr, so it depends on -v. The extra arguments go after the fixed
    // ones.
    std::vector<std::string> args = {"touch", "--listen", "127.0.0.1:0", "--port", "0", "-v"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!child_.Start(kZamuTracker, args)) return ::testing::AssertionFailure() << "spawn";
    // Set before the output is parsed, so that a failure further down still leaves the destructor
    // to stop the child.
    running_ = true;
    std::string page, frames;
    // The order matters: the page address is expected on the first line and the frame address on
    // the second.
    if (!child_.ReadLine(&page, kPatience) || !child_.ReadLine(&frames, kPatience)) {
      return ::testing::AssertionFailure() << "no addresses: " << child_.out() << child_.err();
    }
    std::smatch m;
    // Group 1 is the port and group 3 the bare token. Without a "?t=" part group 3 is unmatched
    // and gives an empty string, which query() and the tests take to mean that no token is asked
    // for.
    static const std::regex pageLine(
        R"(^touch page: http://127\.0\.0\.1:([0-9]+)/(\?t=([0-9a-f]+))?$)");
    static const std::regex framesLine(R"(^frames on (127\.0\.0\.1:([0-9]+))$)");
    if (!std::regex_match(page, m, pageLine)) return ::testing::AssertionFailure() << page;
    // Port and token are copied out now because the next regex_match refills m.
    pagePort = static_cast<uint16_t>(std::stoi(m[1]));
    token = m[3];
    if (!std::regex_match(frames, m, framesLine)) return ::testing::AssertionFailure() << frames;
    framesAddress = m[1];
    return ::testing::AssertionSuccess();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(pagePort); }
  std::string origin() const { return "http://" + host(); }
  // Empty without a token, so the same paths can be built whether or not the tool was started with
  // one.
  std::string query() const { return token.empty() ? "" : "?t=" + token; }

  // Waits for the -v log to say `text` (after what was waited for before).
  ::testing::AssertionResult Logged(const std::string& text) {
    if (!child_.WaitForError(text, logSeen_, kPatience)) {
      return ::testing::AssertionFailure() << "not logged: " << text << "\n" << child_.err();
    }
    // Moves past the text just found, so waiting for the same text again needs a new occurrence. A
    // 17-character text found at offset 40 leaves logSeen_ at 57.
    logSeen_ = child_.err().find(text, logSeen_) + text.size();
    return ::testing::AssertionSuccess();
  }

  // Stops it with SIGTERM; it must exit cleanly. Its stderr.
  std::string Stop() {
    // Cleared first, so the destructor does not stop the child a second time after an explicit
    // Stop.
    running_ = false;
    int status = -1;
    EXPECT_TRUE(child_.StopWith(SIGTERM, kPatience, &status));
    // Death by a signal fails this as well as a non-zero exit code; the child's stderr is added to
    // the message.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child_.err();
    return child_.err();
  }

  uint16_t pagePort = 0;
  std::string token, framesAddress;

 private:
  ChildProcess child_;
  bool running_ = false;
  size_t logSeen_ = 0;
};

// zamu-host --json on the frame port.
class HostReader : public ZamuHostReader {
 public:
  HostReader() : ZamuHostReader(kZamuHost, kXtra, kPatience) {}
};

// A page linked to the tool, with the ids it was told.
class Page {
 public:
  ::testing::AssertionResult Link(const TouchProcess& tool) {
    // Host and origin both name the tool's own address, which the link needs: the refusal test
    // gets 403 with a foreign origin.
    int status =
        client_.Open(tool.pagePort, "/link" + tool.query(), tool.host(), tool.origin(), kPatience);
    if (status != 101) return ::testing::AssertionFailure() << "link answered " << status;
    return ::testing::AssertionSuccess();
  }

  // Sends a report; with `newTouches`, waits for that many ids.
  ::testing::AssertionResult Report(double timeMs, const std::vector<TouchAt>& touches,
                                    size_t newTouches = 0) {
    if (!client_.SendBinary(ReportBytes(timeMs, touches))) {
      return ::testing::AssertionFailure() << "send failed";
    }
    // The ids may come in one message or over several; each one read counts down. Any other
    // message, a close frame included, ends the wait as a failure.
    while (newTouches > 0) {
      PageClient::Message message;
      if (!client_.Receive(&message, kPatience) || message.opcode != 0x2 ||
          message.payload.size() < 4 || message.payload[0] != 2) {
        return ::testing::AssertionFailure() << "no ids";
      }
      const auto* p = reinterpret_cast<const unsigned char*>(message.payload.data());
      // Byte 1 holds the number of entries, which start at byte 4 and take 8 bytes each: the
      // page's key, then the blob id. With two touches the keys are at 4 and 12 and the ids at 8
      // and 16.
      for (size_t i = 0; i < p[1]; ++i) {
        // Reads 32 bits with the lowest byte first: 01 02 00 00 gives 513. The top byte is made
        // unsigned before its shift, since a value of 128 or more shifted by 24 does not fit an
        // int.
        auto word = [&](size_t at) {
          return static_cast<uint32_t>(p[at]) | p[at + 1] << 8 | p[at + 2] << 16 |
                 static_cast<uint32_t>(p[at + 3]) << 24;
        };
        ids[word(4 + 8 * i)] = static_cast<int>(word(8 + 8 * i));
        --newTouches;
      }
    }
    return ::testing::AssertionSuccess();
  }

  PageClient& client() { return client_; }
  std::map<uint32_t, int> ids;  // key -> blob id

 private:
  PageClient client_;
};

// The frames until one matches; a touch's frames may repeat while the next report travels.
::testing::AssertionResult FrameWith(HostReader* host,
                                     const std::map<int, std::pair<float, float>>& want,
                                     std::vector<HostBlob>* got) {
  // The limit ends the search when frames keep coming but none matches.
  for (int frames = 0; frames < 50; ++frames) {
    if (!host->NextFrame(got)) return ::testing::AssertionFailure() << "no frame";
    // With equal sizes, checking that each received blob is wanted is enough, in whatever order
    // they come. An empty `want` matches only a frame without blobs.
    if (got->size() != want.size()) continue;
    bool all = true;
    for (const HostBlob& b : *got) {
      auto it = want.find(b.id);
      // The end test must come before the positions, as it keeps a missing id from being
      // dereferenced.
      all = all && it != want.end() && std::fabs(b.x - it->second.first) < 1e-6 &&
            std::fabs(b.y - it->second.second) < 1e-6;
    }
    if (all) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no frame with the blobs expected";
}

TEST(TouchTrackerTest, PagesFeedOneStreamAndTakeTheirTouchesWhenTheyGo) {
  TouchProcess tool;
  ASSERT_TRUE(tool.Start({"--token"}));
  ASSERT_FALSE(tool.token.empty());
  HostReader host;
  ASSERT_TRUE(host.Start(tool.framesAddress));
  ASSERT_TRUE(tool.Logged("client 127.0.0.1:"));  // the tool took the connection

  Page a, b;
  ASSERT_TRUE(a.Link(tool));
  ASSERT_TRUE(b.Link(tool));
  // Both pages use key 1 and their clocks are far apart, so the distinct ids checked below must
  // come from the tool and not from the keys.
  ASSERT_TRUE(a.Report(1000, {{1, 0.25f, 0.5f}, {2, 0.75f, 0.5f}}, 2));
  ASSERT_TRUE(b.Report(5000, {{1, 0.5f, 0.125f}}, 1));
  const int a1 = a.ids[1], a2 = a.ids[2], b1 = b.ids[1];
  EXPECT_TRUE(a1 != a2 && a1 != b1 && a2 != b1);
  std::vector<HostBlob> frame;
  ASSERT_TRUE(
      FrameWith(&host, {{a1, {0.25f, 0.5f}}, {a2, {0.75f, 0.5f}}, {b1, {0.5f, 0.125f}}}, &frame));

  // Page a's first finger moves 0.1 right in 100 ms of the page's clock; its second lifts.
  ASSERT_TRUE(a.Report(1100, {{1, 0.35f, 0.5f}}));
  ASSERT_TRUE(FrameWith(&host, {{a1, {0.35f, 0.5f}}, {b1, {0.5f, 0.125f}}}, &frame));
  // The speed is per second: 0.35 - 0.25 = 0.1 over 0.1 s gives 1.0. Blob 0 is taken to be a1,
  // although FrameWith itself accepts any order.
  EXPECT_NEAR(frame[0].dx, 1.0, 1e-4);
  EXPECT_NEAR(frame[0].dy, 0.0, 1e-4);

  // Page a closes: its touch goes. Page b loses its connection: the stream is empty.
  ASSERT_TRUE(a.client().Close(kPatience));
  ASSERT_TRUE(FrameWith(&host, {{b1, {0.5f, 0.125f}}}, &frame));
  b.client().Drop();
  ASSERT_TRUE(FrameWith(&host, {}, &frame));

  // One empty frame only: the next frame is a new page's touch, with an id of its own.
  Page c;
  ASSERT_TRUE(c.Link(tool));
  ASSERT_TRUE(c.Report(0, {{1, 1.0f, 1.0f}}, 1));
  // NextFrame is called directly because FrameWith would skip over further empty frames and hide
  // them.
  ASSERT_TRUE(host.NextFrame(&frame));
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].id, c.ids[1]);
  EXPECT_TRUE(c.ids[1] != a1 && c.ids[1] != a2 && c.ids[1] != b1);
  // A page that closes and vanishes before the tool's answer to its close: its touch goes,
  // and the tool goes on (a failed write inside websocketpp's read once hung it).
  for (int round = 0; round < 20; ++round) {
    Page gone;
    ASSERT_TRUE(gone.Link(tool));
    ASSERT_TRUE(gone.Report(0, {{1, 0.5f, 0.5f}}, 1));
    // Seeing both touches first proves that this page's touch was in the stream, so the later
    // frame with only c's touch shows its removal.
    ASSERT_TRUE(FrameWith(&host, {{c.ids[1], {1.0f, 1.0f}}, {gone.ids[1], {0.5f, 0.5f}}}, &frame));
    gone.client().CloseAndDrop();
    ASSERT_TRUE(FrameWith(&host, {{c.ids[1], {1.0f, 1.0f}}}, &frame)) << round;
  }
  std::string log = tool.Stop();
  // Pages a, b and c and the 20 of the loop make 23.
  EXPECT_NE(log.find("23 pages linked"), std::string::npos) << log;
}

TEST(TouchTrackerTest, RequestsWithoutTheTokenOrFromElsewhereAreRefused) {
  TouchProcess tool;
  ASSERT_TRUE(tool.Start({"--token"}));
  const std::string host = tool.host();
  // The accepted case comes first, so the refusals below can be put down to the one thing each
  // request changes.
  HttpAnswer page = HttpRequest(tool.pagePort, GetRequest("/" + tool.query(), host), kPatience);
  ASSERT_EQ(page.status, 200) << page.head;
  // The page must hand its token on to the script's address, as the script is refused without it.
  EXPECT_NE(page.body.find("touch.js" + tool.query()), std::string::npos);
  EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'none'; script-src 'self'"),
            std::string::npos)
      << page.head;
  EXPECT_EQ(
      HttpRequest(tool.pagePort, GetRequest("/touch.js" + tool.query(), host), kPatience).status,
      200);

  const struct {
    const char* name;
    std::string request;
  } refused[] = {
      {"no token", GetRequest("/", host)},
      {"no token for the script", GetRequest("/touch.js", host)},
      {"a wrong token", GetRequest("/?t=" + std::string(32, '0'), host)},
      {"another host",
       GetRequest("/" + tool.query(), "attacker.example:" + std::to_string(tool.pagePort))},
  };
  for (const auto& r : refused) {
    HttpAnswer answer = HttpRequest(tool.pagePort, r.request, kPatience);
    EXPECT_EQ(answer.status, 403) << r.name << ": " << answer.head;
  }
  // Without a Host header a request is no HTTP/1.1 request at all.
  EXPECT_EQ(
      HttpRequest(tool.pagePort, "GET /" + tool.query() + " HTTP/1.1\r\n\r\n", kPatience).status,
      400);
  // The first link lacks only the token; the second has the token but names a foreign origin.
  PageClient noToken, elsewhere;
  EXPECT_EQ(noToken.Open(tool.pagePort, "/link", host, tool.origin(), kPatience), 403);
  EXPECT_EQ(elsewhere.Open(tool.pagePort, "/link" + tool.query(), host, "http://attacker.example",
                           kPatience),
            403);
  std::string log = tool.Stop();
  // The four are the three table rows with a missing or wrong token plus the link without one. The
  // request answered with 400 is in none of these counts.
  EXPECT_NE(log.find("4 refused (no valid token), 1 refused (a Host that is not this server), "
                     "1 refused (a link from another origin)"),
            std::string::npos)
      << log;
}

TEST(TouchTrackerTest, OnLoopbackNoTokenIsAsked) {
  TouchProcess tool;
  ASSERT_TRUE(tool.Start());
  EXPECT_TRUE(tool.token.empty());
  EXPECT_EQ(HttpRequest(tool.pagePort, GetRequest("/", tool.host()), kPatience).status, 200);
  // The name localhost is accepted as Host too, given the right port.
  EXPECT_EQ(HttpRequest(tool.pagePort,
                        GetRequest("/", "localhost:" + std::to_string(tool.pagePort)), kPatience)
                .status,
            200);
  EXPECT_EQ(HttpRequest(tool.pagePort, GetRequest("/nothing", tool.host()), kPatience).status, 404);
}

TEST(TouchTrackerTest, AMalformedMessageClosesThatPagesLinkOnly) {
  TouchProcess tool;
  ASSERT_TRUE(tool.Start());
  HostReader host;
  ASSERT_TRUE(host.Start(tool.framesAddress));
  ASSERT_TRUE(tool.Logged("client 127.0.0.1:"));
  Page good;
  ASSERT_TRUE(good.Link(tool));
  ASSERT_TRUE(good.Report(0, {{1, 0.5f, 0.5f}}, 1));
  std::vector<HostBlob> frame;
  ASSERT_TRUE(FrameWith(&host, {{good.ids[1], {0.5f, 0.5f}}}, &frame));

  // A report of one touch is 24 bytes, so dropping the last leaves the 23 that the log text names.
  std::string cut = ReportBytes(0, {{1, 0.1f, 0.1f}});
  cut.pop_back();
  std::string huge = ReportBytes(0, {});
  huge.append(5000, '\0');
  // Each row gives the message to send, a text its log must hold and the WebSocket close code:
  // 1008 for a policy violation, 1009 for a message too big.
  const struct {
    const char* name;
    bool text;
    std::string bytes;
    const char* logged;
    int code;
  } cases[] = {
      {"text", true, "hello", "a text message", 1008},
      {"cut report", false, cut, "a report of 1 touches in 23 bytes", 1008},
      {"clock backwards", false, ReportBytes(-1, {}), "clock ran backwards", 1008},
      {"too big", false, huge, "gone: closed (1009", 1009},
  };
  for (const auto& c : cases) {
    Page bad;
    ASSERT_TRUE(bad.Link(tool)) << c.name;
    // This link needs an earlier report at time 0 for -1 to be a step back.
    if (std::string(c.name) == "clock backwards") {
      ASSERT_TRUE(bad.Report(0, {}));
    }
    ASSERT_TRUE(c.text ? bad.client().SendText(c.bytes) : bad.client().SendBinary(c.bytes));
    PageClient::Message message;
    ASSERT_TRUE(bad.client().Receive(&message, kPatience)) << c.name;
    ASSERT_EQ(message.opcode, 0x8) << c.name;
    ASSERT_GE(message.payload.size(), 2u) << c.name;
    // The close code comes high byte first: 1008 is 3 << 8 | 240. The casts keep a byte such as
    // 240 from being sign-extended where char is signed.
    EXPECT_EQ((static_cast<unsigned char>(message.payload[0]) << 8) |
                  static_cast<unsigned char>(message.payload[1]),
              c.code)
        << c.name;
    // Logged only searches forward, so each row must find its text after that of the row before.
    EXPECT_TRUE(tool.Logged(c.logged)) << c.name;
  }
  // The good page's touch is still there, and it still moves.
  ASSERT_TRUE(good.Report(10, {{1, 0.625f, 0.5f}}));
  ASSERT_TRUE(FrameWith(&host, {{good.ids[1], {0.625f, 0.5f}}}, &frame));
}

TEST(TouchTrackerTest, BadArgumentsAndPortsInUse) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"touch", "--listen", "nowhere:80"},
                                             {"touch", "--listen", "127.0.0.1:70000"},
                                             {"touch", "--port", "-1"},
                                             {"touch", "extra"}}) {
    ProgramResult result = RunProgram(kZamuTracker, args, kPatience);
    EXPECT_TRUE(result.exited);
    // Exit code 2 stands for bad arguments; the port in use below gives 1.
    EXPECT_EQ(result.exitCode, 2) << args[1] << result.err;
  }
  TouchProcess first;
  ASSERT_TRUE(first.Start());
  // Only the page address clashes, since the frame port is again left to the system. `first` must
  // stay alive until this run ends, as it holds the port.
  ProgramResult taken = RunProgram(
      kZamuTracker,
      {"touch", "--listen", "127.0.0.1:" + std::to_string(first.pagePort), "--port", "0"},
      kPatience);
  EXPECT_TRUE(taken.exited);
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_NE(taken.err.find("Address already in use"), std::string::npos) << taken.err;
}

}  // namespace
}  // namespace touch
}  // namespace zamu
