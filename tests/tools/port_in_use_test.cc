// A tool asked for a port that another program holds says which port it asked for, that it is
// taken, and how to get a free one; it exits with status 1. The other program is this test,
// holding a port the system picked.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/tools/test_files.h"
#include "tests/tools/zamu_tracker_process.h"
#include "tools/tracker_server/frame_builder.h"

namespace zamu {
namespace {

// A socket of `type` bound to a free loopback port, listening when it is a stream socket.
class HeldPort {
 public:
  explicit HeldPort(int type) : fd_(::socket(AF_INET, type, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        (type != SOCK_STREAM || ::listen(fd_, 1) == 0) &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = std::to_string(ntohs(addr.sin_port));
    }
  }
  ~HeldPort() { ::close(fd_); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  const std::string& port() const { return port_; }  // empty when it could not be had

 private:
  int fd_;
  std::string port_;
};

struct Taken {
  const char* name;
  int type;                       // the socket type the test holds
  std::vector<std::string> args;  // zamu-tracker's; "P" is the held port, "FILE" a recording
  std::string message;            // all of stderr's line after "zamu-tracker: ", P the port
};

void PrintTo(const Taken& c, std::ostream* os) { *os << c.name; }

class PortInUse : public ::testing::TestWithParam<Taken> {};

TEST_P(PortInUse, TheMessageNamesThePortAskedFor) {
  const Taken& c = GetParam();
  HeldPort held(c.type);
  ASSERT_FALSE(held.port().empty()) << "no port to hold";
  TempFile file("one.rec");
  WriteFile(file.path(), RecordingBytes({{0, EncodeFrame({{1, 0.5f, 0.5f, 0, 0, 0}})}}));
  std::vector<std::string> args;
  for (const std::string& arg : c.args) {
    if (arg == "FILE") {
      args.push_back(file.path());
    } else {
      std::string a = arg;
      for (size_t at; (at = a.find("{P}")) != std::string::npos;) a.replace(at, 3, held.port());
      args.push_back(a);
    }
  }
  std::string message = c.message;
  for (size_t at; (at = message.find("{P}")) != std::string::npos;) {
    message.replace(at, 3, held.port());
  }
  ProgramResult r = RunProgram(kZamuTracker, args, kPatience);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "zamu-tracker: " + message + "\n");
  EXPECT_EQ(r.out, "") << "nothing may say it listens";
}

const std::string kInUse = ": Address already in use; another program holds the port: ";

INSTANTIATE_TEST_SUITE_P(
    Tools, PortInUse,
    ::testing::Values(Taken{"Serve",
                            SOCK_STREAM,
                            {"serve", "--port", "{P}"},
                            "bind 127.0.0.1:{P}" + kInUse + "--port 0 picks a free one"},
                      Taken{"ServeBound",
                            SOCK_STREAM,
                            {"serve", "--bind", "127.0.0.1", "--port", "{P}"},
                            "bind 127.0.0.1:{P}" + kInUse + "--port 0 picks a free one"},
                      Taken{"Replay",
                            SOCK_STREAM,
                            {"replay", "FILE", "--port", "{P}"},
                            "bind 127.0.0.1:{P}" + kInUse + "--port 0 picks a free one"},
                      Taken{"TuioUdp",
                            SOCK_DGRAM,
                            {"tuio", "--listen", "{P}", "--port", "0"},
                            "udp 127.0.0.1:{P}" + kInUse + "--listen 0 picks a free one"},
                      Taken{"TuioTcp",
                            SOCK_STREAM,
                            {"tuio", "--listen", "tcp:{P}", "--port", "0"},
                            "tcp 127.0.0.1:{P}" + kInUse + "--listen tcp:0 picks a free one"},
                      Taken{"TuioFrames",
                            SOCK_STREAM,
                            {"tuio", "--listen", "0", "--port", "{P}"},
                            "tcp 127.0.0.1:{P}" + kInUse + "--port 0 picks a free one"}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(ZAMU_HOST_BINARY)
TEST(PortInUse, TheViewNamesThePortAskedFor) {
  HeldPort held(SOCK_STREAM);
  ASSERT_FALSE(held.port().empty()) << "no port to hold";
  ProgramResult r = RunProgram(
      ZAMU_HOST_BINARY, {"--xtra", ZAMU_XTRA_PATH, "--view=127.0.0.1:" + held.port()}, kPatience);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("zamu-host: cannot serve the view on 127.0.0.1:" + held.port() + kInUse +
                       "--view=0 picks a free one\n"),
            std::string::npos)
      << r.err;
}
#endif

}  // namespace
}  // namespace zamu
