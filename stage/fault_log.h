// Where the stand-in counts misuse by the module instead of crashing on it, and its check that
// host pieces are called on the host thread only.
#ifndef ZAMU_STAGE_FAULT_LOG_H_
#define ZAMU_STAGE_FAULT_LOG_H_

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zamu {
namespace stage {

class FaultLog {
 public:
  FaultLog();

  void Record(std::string what);
  // Records a fault when called from a thread other than the one that made the log.
  void CheckThread(const char* where) {
    if (std::this_thread::get_id() != hostThread_) RecordWrongThread(where);
  }

  size_t Count() const;
  std::vector<std::string> Entries() const;
  void Clear();

 private:
  void RecordWrongThread(const char* where);

  const std::thread::id hostThread_;
  mutable std::mutex mutex_;  // a wrong-thread call records from that thread
  std::vector<std::string> entries_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_FAULT_LOG_H_
