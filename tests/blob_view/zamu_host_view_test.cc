// zamu-host --view through its command line: the page comes up where it says, shows what run
// mode delivered (the addresses included), stays up after the last connection ended, and
// refuses a port it cannot have.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/blob_view/sse_client.h"
#include "tests/support/child_process.h"
#include "tests/tools/zamu_tracker_process.h"

namespace zamu {
namespace {

const std::string kZamuHost = ZAMU_HOST_BINARY;
const std::string kXtra = ZAMU_XTRA_PATH;

// The port of "zamu-host: the view is at http://127.0.0.1:PORT/" in stderr; 0 when absent.
int ViewPort(const std::string& err) {
  const std::string prefix = "zamu-host: the view is at http://127.0.0.1:";
  size_t at = err.find(prefix);
  return at == std::string::npos ? 0 : std::stoi(err.substr(at + prefix.size()));
}

bool Has(const std::vector<SseMessage>& messages, const std::string& part) {
  for (const SseMessage& message : messages) {
    if (message.data.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(ZamuHostView, ShowsWhatWasDeliveredAndStaysUpAfterTheLastClose) {
  ZamuTrackerProcess tracker;  // three good frames, then a frame that closes the connection
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0", "--blobs", "2", "--fault", "count-mismatch"}));
  ChildProcess host;
  ASSERT_TRUE(host.Start(kZamuHost, {"--xtra", kXtra, "--view=127.0.0.1:0", "--json",
                                     tracker.address(), "127.0.0.1:1"}));
  std::vector<std::string> lines;
  std::string line;
  while (host.ReadLine(&line, kPatience)) {
    lines.push_back(line);
    if (line == "{\"CMD\":2,\"CID\":1}") break;
  }
  ASSERT_EQ(lines.size(), 6u) << host.err();  // CMD 0, CMD 1, three frames, CMD 2
  int port = ViewPort(host.err());
  ASSERT_NE(port, 0) << host.err();

  // Every connection has ended and zamu-host goes on serving the page.
  httplib::Client client("127.0.0.1", port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  SseClient viewer(port);
  std::string closedRow =
      "{\"cid\":1,\"address\":\"" + tracker.address() + "\",\"open\":false,\"frames\":3,";
  auto seen = [&](const std::vector<SseMessage>& messages) {
    return Has(messages, closedRow) && Has(messages, "\"event\":{\"CMD\":2,\"CID\":1}}");
  };
  EXPECT_TRUE(viewer.WaitFor(seen, kPatience));
  std::vector<SseMessage> messages = viewer.messages();
  EXPECT_TRUE(Has(messages, "\"address\":\"127.0.0.1:1\",\"event\":{\"CMD\":1,\"CID\":0}}"));
  EXPECT_TRUE(
      Has(messages, "\"address\":\"" + tracker.address() + "\",\"event\":{\"CMD\":0,\"CID\":1}}"));
  EXPECT_TRUE(Has(messages, "\"counts\":{\"opened\":1,\"failed\":1,\"closed\":1,\"frames\":3}"));

  int status = 0;
  ASSERT_TRUE(host.StopWith(SIGINT, kPatience, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << host.err();
  EXPECT_NE(host.err().find("zamu-host: events: 1 opened, 1 failed, 1 closed, 3 frames"),
            std::string::npos)
      << host.err();
}

TEST(ZamuHostView, PrintsNoEventLinesWithoutJson) {
  ProgramResult run =
      RunProgram(kZamuHost, {"--xtra", kXtra, "--view=127.0.0.1:0", "--count", "5"}, kPatience);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(ViewPort(run.err), 0) << run.err;
  EXPECT_NE(run.err.find("streaming from the built-in tracker"), std::string::npos) << run.err;
}

TEST(ZamuHostView, SaysWhyItCannotServe) {
  ZamuTrackerProcess tracker;  // holds a port
  ASSERT_TRUE(tracker.Start({"serve", "--port", "0"}));
  ProgramResult run = RunProgram(
      kZamuHost, {"--xtra", kXtra, "--view=" + tracker.address(), tracker.address()}, kPatience);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("zamu-host: cannot serve the view on " + tracker.address() +
                         ": Address already in use"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace zamu
