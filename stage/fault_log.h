// Where the stand-in counts misuse by the module instead of crashing on it, and its check that
// host pieces are called on the host thread only.
#ifndef ZAMU_STAGE_FAULT_LOG_H_
#define ZAMU_STAGE_FAULT_LOG_H_

#include <mutex>
#include <string>
#include <vector>

namespace zamu {
namespace stage {

class FaultLog {
 public:
  FaultLog();

  void Record(std::string what);
  // Records a fault when called from a thread other than the one that made the log.
  void CheckThread(const char* where) {
    if (ThreadMark() != hostMark_) RecordWrongThread(where);
  }

  size_t Count() const;
  std::vector<std::string> Entries() const;
  void Clear();

 private:
  void RecordWrongThread(const char* where);
  // An address unique to the calling thread, found without a call: every host piece checks the
  // thread on every call, so this is on the stand-in's busiest path.
  static const void* ThreadMark() {
    static thread_local const char mark = 0;
    return &mark;
  }

  const void* const hostMark_;
  mutable std::mutex mutex_;  // a wrong-thread call records from that thread
  std::vector<std::string> entries_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_FAULT_LOG_H_
