// The host callback: hands out the host's services by id and creates instances of the host's
// own classes (GuidValue).
#ifndef ZAMU_STAGE_HOST_CALLBACK_H_
#define ZAMU_STAGE_HOST_CALLBACK_H_

#include <vector>

#include "host/moa_interfaces.h"
#include "stage/guid_value.h"
#include "stage/host_piece.h"

namespace zamu {
namespace stage {

// A service as the callback sees it: its id, the interface handed out, and its counts.
struct ServiceEntry {
  MoaID id;
  IMoaUnknown* service;
  ServiceStats (*stats)(const IMoaUnknown* service);
  ServiceStats* counts;  // the service's own, counted here on every hand-out
  bool available;
};

class HostCallbackImpl final : public HostPiece<HostCallback> {
 public:
  HostCallbackImpl(GuidValueTable* guids, FaultLog* faults);

  template <typename Piece>
  void AddService(const MoaID& id, Piece* piece) {
    piece->set_root(this);
    services_.push_back(ServiceEntry{
        id, piece, [](const IMoaUnknown* s) { return static_cast<const Piece*>(s)->stats(); },
        piece->counts(), true});
  }

  MoaError ZAMU_CALL QueryInterface(const MoaID* iid, void** out) override;
  MoaError ZAMU_CALL CreateInstance(const MoaID* classId, const MoaID* iid, void** out) override;

  // While set, every query goes to `other` unchecked and uncounted (null: back to normal).
  void ForwardQueries(IMoaUnknown* other) { forward_ = other; }

  const ServiceEntry* Find(const MoaID& id) const;
  void SetAvailable(const MoaID& id, bool available);
  void FailCreateInstance(MoaError code) { createFailure_ = code; }

 private:
  GuidValueTable* guids_;
  std::vector<ServiceEntry> services_;
  MoaError createFailure_ = 0;
  IMoaUnknown* forward_ = nullptr;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_HOST_CALLBACK_H_
