// Base of every host piece the host owns and hands out (services, callback, allocator,
// registry): counts the references callers take and give back, and answers queries through the
// host callback, so every piece reaches every other.
#ifndef ZAMU_STAGE_HOST_PIECE_H_
#define ZAMU_STAGE_HOST_PIECE_H_

#include <string>

#include "host/moa_interfaces.h"
#include "stage/fault_log.h"
#include "stage/host_records.h"

namespace zamu {
namespace stage {

template <typename Interface>
class HostPiece : public Interface {
 public:
  HostPiece(const char* name, FaultLog* faults) : name_(name), faults_(faults) {}
  HostPiece(const HostPiece&) = delete;
  HostPiece& operator=(const HostPiece&) = delete;

  // Where queries on this piece go; the callback sets itself here.
  void set_root(IMoaUnknown* root) { root_ = root; }

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override {
    if (root_ == nullptr || root_ == this) return kErrNoInterface;
    return root_->QueryInterface(iid, out);
  }
  uint32_t ZAMU_CALL AddRef() override {
    faults_->CheckThread(name_);
    ++stats_.addRefs;
    ++stats_.held;
    return Count();
  }
  uint32_t ZAMU_CALL Release() override {
    faults_->CheckThread(name_);
    ++stats_.releases;
    if (stats_.held <= 0) {
      faults_->Record(std::string(name_) + " released more often than it was handed out");
    } else {
      --stats_.held;
    }
    return Count();
  }

  const ServiceStats& stats() const { return stats_; }
  // The callback counts each reference it hands out here: one query, one more held.
  ServiceStats* counts() { return &stats_; }
  const char* name() const { return name_; }

 protected:
  FaultLog* faults() const { return faults_; }
  void Guard() const { faults_->CheckThread(name_); }

 private:
  // The host keeps its own reference, so the count answered never reaches 0.
  uint32_t Count() const { return static_cast<uint32_t>(stats_.held) + 1; }

  const char* name_;
  FaultLog* faults_;
  IMoaUnknown* root_ = nullptr;
  ServiceStats stats_;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_PIECE_H_
