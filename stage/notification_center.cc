/*
 * Keeps subscriptions in the order they were made and calls the matching clients when a
 * notification is sent. Clients are held as plain pointers, so each must stay alive while
 * subscribed. Serials identify subscriptions across a sending, because clients may change the list
 * during their calls.
 */
#include "stage/notification_center.h"

#include <algorithm>

#include "stage/host.h"

namespace zamu {
namespace stage {

NotificationCenter::NotificationCenter(FaultLog* faults)
    : HostPiece("HostNotificationService", faults) {}

MoaError NotificationCenter::Subscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                                       uint32_t /*flags*/, void* refCon) {
  Guard();
  if (client == nullptr || notifyId == nullptr) return kErrBadArgument;
  // Repeats are not merged: a client that subscribes twice to one id is called twice per sending
  // and must unsubscribe twice.
  subscriptions_.push_back(Subscription{nextSerial_++, client, *notifyId, refCon});
  return 0;
}

MoaError NotificationCenter::Unsubscribe(IMoaNotificationClient* client, const MoaID* notifyId,
                                         uint32_t /*flags*/) {
  Guard();
  if (client == nullptr || notifyId == nullptr) return kErrBadArgument;
  // Only client and id are compared, not refCon. New subscriptions go to the back, so the first
  // match is the oldest.
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& s) {
    return s.client == client && SameId(s.notifyId, *notifyId);
  });
  if (it == subscriptions_.end()) return kErrNotSubscribed;
  subscriptions_.erase(it);
  return 0;
}

int NotificationCenter::Send(const MoaID& notifyId) {
  Guard();
  // A client may subscribe or unsubscribe anyone while it is called: walk a snapshot of the
  // serials and look each one up again before its call.
  std::vector<uint64_t> due;
  for (const Subscription& s : subscriptions_) {
    if (SameId(s.notifyId, notifyId)) due.push_back(s.serial);
  }
  int calls = 0;
  for (uint64_t serial : due) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [serial](const Subscription& s) { return s.serial == serial; });
    // Suppose serials 1, 2 and 3 are due, and the first client removes 2 and adds 4: then 1 and 3
    // are called and the answer is 2. Serial 4 waits for the next sending.
    if (it == subscriptions_.end()) continue;
    // Copied because the client may grow or shrink the vector during its call, which would
    // invalidate `it`.
    Subscription current = *it;
    current.client->OnNotification(&notifyId, nullptr, current.refCon);
    ++calls;
  }
  return calls;
}

size_t NotificationCenter::Count(const MoaID& notifyId) const {
  return static_cast<size_t>(
      std::count_if(subscriptions_.begin(), subscriptions_.end(),
                    [&](const Subscription& s) { return SameId(s.notifyId, notifyId); }));
}

}  // namespace stage
}  // namespace zamu
