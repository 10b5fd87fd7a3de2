// The host's notification service: subscriptions by notification id, and the sending of one
// notification to every client subscribed to it. The host takes no reference on a client; a
// subscriber keeps its client alive until it unsubscribes.
#ifndef ZAMU_STAGE_NOTIFICATION_CENTER_H_
#define ZAMU_STAGE_NOTIFICATION_CENTER_H_

#include <cstdint>
#include <vector>

#include "host/moa_interfaces.h"
#include "stage/host_piece.h"

namespace zamu {
namespace stage {

class NotificationCenter final : public HostPiece<HostNotificationService> {
 public:
  explicit NotificationCenter(FaultLog* faults);

  MoaError ZAMU_CALL Subscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                               uint32_t flags, void* refCon) override;
  // Removes the oldest matching subscription; kErrNotSubscribed when there is none.
  MoaError ZAMU_CALL Unsubscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                                 uint32_t flags) override;

  // Calls OnNotification(notifyId, null, refCon) of every client subscribed to `notifyId` when
  // the sending began and still subscribed when its turn comes. Answers the number of calls.
  int Send(const MoaID& notifyId);
  size_t Count(const MoaID& notifyId) const;

 private:
  struct Subscription {
    uint64_t serial;  // tells a subscription apart from a later one of the same client
    IMoaNotificationClient* client;
    MoaID notifyId;
    void* refCon;
  };

  std::vector<Subscription> subscriptions_;
  uint64_t nextSerial_ = 1;
};

}  // namespace stage
}  // namespace zamu

#endif  // ZAMU_STAGE_NOTIFICATION_CENTER_H_
