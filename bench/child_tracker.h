// A tracker in a child process, so that tens of thousands of connections split the descriptor
// limit between the two ends instead of doubling it in the measured process. It accepts every
// connection on a loopback port and sends one-blob frames whose id counts the connection's
// frames 0, 1, 2 ... (connections are numbered in the order they were accepted).
#ifndef ZAMU_BENCH_CHILD_TRACKER_H_
#define ZAMU_BENCH_CHILD_TRACKER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zamu {
namespace bench {

// The child's side: serves commands read from standard input until it ends. The program
// runs this when started with kChildTrackerFlag.
inline constexpr const char* kChildTrackerFlag = "--child-tracker";
int RunChildTracker();

// The parent's side.
class ChildTracker {
 public:
  // Starts `program` (this benchmark itself) with kChildTrackerFlag; check ok().
  explicit ChildTracker(const char* program);
  ~ChildTracker();  // ends the child and waits for it
  ChildTracker(const ChildTracker&) = delete;
  ChildTracker& operator=(const ChildTracker&) = delete;

  bool ok() const { return port_ != 0; }
  std::string address() const;  // "127.0.0.1:PORT"

  // Each answers once the child has done it; -1 when the child is gone.
  long WaitAccepted(long n);                // accepts until n are open; the number open
  long SendFrames(long connection, int n);  // n frames on one connection
  long SendFramesToAll(int n);              // n frames on every connection
  long Stream(int everyMs);                 // a frame on every connection every `everyMs`
  long StopStreaming();                     // until this; answers the frames sent per connection

 private:
  long Command(const std::string& line);

  pid_t child_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  uint16_t port_ = 0;
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_CHILD_TRACKER_H_
