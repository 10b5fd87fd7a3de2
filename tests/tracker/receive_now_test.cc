// The receive that never waits: what it answers for waiting bytes, for none, for an orderly end
// and for a reset, on a loopback connection.
#include "tracker/receive_now.h"

#include <ace/OS_NS_errno.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/tracker/tracker_test_util.h"

namespace zamu {
namespace {

using testing_util::Loopback;

class ReceiveNowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ACE_SOCK_Acceptor acceptor;
    ASSERT_EQ(acceptor.open(Loopback(0), 1), 0);
    ACE_INET_Addr bound;
    ASSERT_EQ(acceptor.get_local_addr(bound), 0);
    ACE_SOCK_Connector connector;
    ASSERT_EQ(connector.connect(receiver_, Loopback(bound.get_port_number())), 0);
    ASSERT_EQ(acceptor.accept(sender_), 0);
    acceptor.close();
  }
  void TearDown() override {
    sender_.close();
    receiver_.close();
  }

  // The first answer other than "nothing yet", polled until the deadline (then -2).
  ssize_t NextAnswer(char* buffer, size_t size) {
    ssize_t answer = -2;
    WaitUntil([&] {
      answer = ReceiveNow(receiver_, buffer, size);
      return answer != -1 || errno != EWOULDBLOCK;
    });
    return answer;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(sender_.send_n(bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  ACE_SOCK_Stream sender_;
  ACE_SOCK_Stream receiver_;
};

TEST_F(ReceiveNowTest, NothingWaitingAnswersWouldBlockAtOnce) {
  char buffer[8];
  errno = 0;
  EXPECT_EQ(ReceiveNow(receiver_, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST_F(ReceiveNowTest, TakesAtMostTheSizeAskedForThenWouldBlock) {
  Send("abcde");
  char buffer[8] = {};
  ASSERT_EQ(NextAnswer(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  ASSERT_TRUE(WaitUntil([&] { return ReceiveNow(receiver_, buffer, sizeof buffer) == 2; }));
  EXPECT_EQ(std::string(buffer, 2), "de");
  EXPECT_EQ(ReceiveNow(receiver_, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST_F(ReceiveNowTest, OrderlyEndGivesTheLastBytesThenZero) {
  Send("wxyz");
  sender_.close();
  char buffer[8] = {};
  ASSERT_EQ(NextAnswer(buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "wxyz");
  EXPECT_EQ(NextAnswer(buffer, sizeof buffer), 0);
}

// Linux reports the reset as an error; Wine reports it as the end of the stream. Either way the
// connection ends instead of waiting for more.
TEST_F(ReceiveNowTest, ResetEndsTheStream) {
  const linger abort = {1, 0};  // close with a reset instead of an orderly end
  ASSERT_EQ(sender_.set_option(SOL_SOCKET, SO_LINGER, const_cast<linger*>(&abort), sizeof abort),
            0);
  sender_.close();
  char buffer[8];
  const ssize_t answer = NextAnswer(buffer, sizeof buffer);
  EXPECT_TRUE(answer == 0 || (answer == -1 && errno != EWOULDBLOCK)) << answer;
}

}  // namespace
}  // namespace zamu
