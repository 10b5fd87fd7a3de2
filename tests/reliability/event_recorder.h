// A script object whose handler records every tracker event a VEV object delivers to it, in
// order, copied out of the host's property list.
#ifndef ZAMU_TESTS_RELIABILITY_EVENT_RECORDER_H_
#define ZAMU_TESTS_RELIABILITY_EVENT_RECORDER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/moa_types.h"
#include "stage/host.h"

namespace zamu {
namespace reliability {

struct DeliveredBlob {
  int32_t id;
  double x, y, dx, dy, accel;
};

struct DeliveredEvent {
  int32_t cmd = -1;
  int32_t cid = -1;
  std::vector<DeliveredBlob> blobs;  // CMD 3 only
};

class EventRecorder {
 public:
  static constexpr const char* kHandler = "onTrackerEvent";

  explicit EventRecorder(stage::Host& host);
  ~EventRecorder();
  EventRecorder(const EventRecorder&) = delete;
  EventRecorder& operator=(const EventRecorder&) = delete;

  // Makes `object` deliver to this recorder (SetScriptObject and onData).
  void Attach(HostValue object);

  // Runs after each recorded event, inside the delivery (e.g. to drop the object).
  void set_after_event(std::function<void(const DeliveredEvent&)> hook) {
    afterEvent_ = std::move(hook);
  }

  const std::vector<DeliveredEvent>& events() const { return events_; }
  size_t CountOf(int32_t cmd) const;
  // The events of one connection, in order.
  std::vector<DeliveredEvent> EventsOf(int32_t cid) const;
  void Clear() { events_.clear(); }

 private:
  HostValue Record(const std::vector<HostValue>& args);

  stage::Host& host_;
  HostValue script_;
  std::vector<DeliveredEvent> events_;
  std::function<void(const DeliveredEvent&)> afterEvent_;
};

// The events of one connection, as their kinds: "0 3 3 2".
std::string Kinds(const std::vector<DeliveredEvent>& events);

}  // namespace reliability
}  // namespace zamu

#endif  // ZAMU_TESTS_RELIABILITY_EVENT_RECORDER_H_
