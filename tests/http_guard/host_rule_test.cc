// Which Host headers a page on this machine answers: its own address and loopback names only.
#include "tools/http_guard/host_rule.h"

#include <gtest/gtest.h>

namespace zamu {
namespace http_guard {
namespace {

struct HostCase {
  const char* header;
  const char* served;
  int port;
  bool allowed;
};

TEST(HostRule, AnswersOnlyThisServersAddressAndLoopbackNames) {
  const HostCase cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080, true},
      {"localhost:8080", "127.0.0.1", 8080, true},
      {"LocalHost.:8080", "127.0.0.1", 8080, true},
      {"127.1.2.3:8080", "127.0.0.1", 8080, true},
      {"[::1]:8080", "127.0.0.1", 8080, true},
      {"[0:0::1]:8080", "::1", 8080, true},
      {"localhost", "127.0.0.1", 80, true},
      {"192.168.1.20:8080", "192.168.1.20", 8080, true},
      {"192.168.1.20:8080", "0.0.0.0", 8080, true},
      {"[fe80::1]:8080", "::", 8080, true},
      {"studio.example:8080", "studio.example", 8080, true},
      // Another site's name pointed at this machine, however it is dressed up.
      {"attacker.example:8080", "127.0.0.1", 8080, false},
      {"attacker.example:8080", "0.0.0.0", 8080, false},
      {"127.0.0.1.nip.io:8080", "127.0.0.1", 8080, false},
      {"localhost.attacker.example:8080", "127.0.0.1", 8080, false},
      {"10.0.0.5:8080", "192.168.1.20", 8080, false},
      // Another port, no port where the page is not on 80, and what is no Host at all.
      {"127.0.0.1:8081", "127.0.0.1", 8080, false},
      {"localhost", "127.0.0.1", 8080, false},
      {"", "127.0.0.1", 8080, false},
      {":8080", "127.0.0.1", 8080, false},
      {"127.0.0.1:", "127.0.0.1", 8080, false},
      {"127.0.0.1:80x", "127.0.0.1", 80, false},
      {"127.0.0.1:65536", "127.0.0.1", 65536, false},
      {"::1", "::1", 80, false},
      {"[::1", "::1", 80, false},
      {"[::1]x", "::1", 80, false},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(HostAllowed(c.header, c.served, c.port), c.allowed)
        << "Host: " << c.header << " served at " << c.served << ":" << c.port;
  }
}

TEST(HostRule, SplitsNameAndPort) {
  std::optional<HostAndPort> v6 = ParseHostHeader("[::1]:9");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->name, "::1");
  EXPECT_EQ(v6->port, 9);
  std::optional<HostAndPort> bare = ParseHostHeader("example");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "example");
  EXPECT_FALSE(bare->port);
}

}  // namespace
}  // namespace http_guard
}  // namespace zamu
