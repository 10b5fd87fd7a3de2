/*
 * Collects fault texts in one list behind a mutex, so any thread may add to it or read it. The
 * thread that constructs the log counts as the host thread from then on, and readers get a copy of
 * the list.
 */
#include "stage/fault_log.h"

#include <utility>

namespace zamu {
namespace stage {

FaultLog::FaultLog() : hostMark_(ThreadMark()) {}

void FaultLog::Record(std::string what) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(what));
}

void FaultLog::RecordWrongThread(const char* where) {
  Record(std::string(where) + " called from a thread other than the host thread");
}

size_t FaultLog::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

std::vector<std::string> FaultLog::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

void FaultLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace stage
}  // namespace zamu
