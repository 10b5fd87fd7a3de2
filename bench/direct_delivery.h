// The baseline delivery: builds the same event list as the module, [#CMD:, #CID:, #VEV: [[#id:,
// #x:, #y:, #dx:, #dy:, #accel:], ...]], and calls the same script handler, but queries each
// host service once per event and looks each key symbol up once per event.
#ifndef ZAMU_BENCH_DIRECT_DELIVERY_H_
#define ZAMU_BENCH_DIRECT_DELIVERY_H_

#include <cstdint>

#include "host/moa_interfaces.h"
#include "host/moa_types.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {

class DirectDelivery {
 public:
  // Borrows the callback and the script value; the handler is called by symbol.
  DirectDelivery(HostCallback* callback, HostValue scriptObject, HostSymbol handler);

  // One event, as OnNotification would hand it over. Host thread only.
  void Deliver(int32_t cmd, int32_t cid, const BlobSample* samples, int32_t count);
  void Deliver(const TrackerEvent& event);

 private:
  HostCallback* const callback_;
  const HostValue scriptObject_;
  const HostSymbol handler_;
};

}  // namespace bench
}  // namespace zamu

#endif  // ZAMU_BENCH_DIRECT_DELIVERY_H_
