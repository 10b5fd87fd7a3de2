/*
 * Turns each call the host makes to the script's handler into a DeliveredEvent of plain numbers.
 * Attach points an object at the script, after which Record appends one event per call to events_.
 * CountOf and EventsOf search that history without changing it, and Kinds condenses a list of
 * events to text.
 */
#include "tests/reliability/event_recorder.h"

namespace zamu {
namespace reliability {
namespace {

// A missing or unreadable entry becomes -1e300, so it shows up as a wrong number instead of ending
// the recording.
double FloatEntry(stage::Host& host, HostValue list, const char* key) {
  auto value = host.Property(list, key);
  return value ? host.FloatOf(*value).value_or(-1e300) : -1e300;
}

int32_t IntegerEntry(stage::Host& host, HostValue list, const char* key) {
  auto value = host.Property(list, key);
  return value ? host.IntegerOf(*value).value_or(INT32_MIN) : INT32_MIN;
}

}  // namespace

EventRecorder::EventRecorder(stage::Host& host)
    : host_(host),
      script_(host.Script("recorder", {{kHandler, [this](const std::vector<HostValue>& args) {
                                          return Record(args);
                                        }}})) {}

EventRecorder::~EventRecorder() { host_.Release(script_); }

void EventRecorder::Attach(HostValue object) {
  HostValue result = kEmptyValue;
  // This added reference is not released here; the destructor gives back the recorder's own.
  host_.AddRef(script_);
  host_.CallMethod(object, "SetScriptObject", {script_});
  host_.CallMethod(object, "onData", {host_.Symbol(kHandler)}, &result);
  host_.Release(result);
}

HostValue EventRecorder::Record(const std::vector<HostValue>& args) {
  DeliveredEvent event;
  // A call with any other number of arguments is still recorded, with cmd and cid left at -1.
  if (args.size() == 2) {
    const HostValue list = args[1];
    event.cmd = IntegerEntry(host_, list, "CMD");
    event.cid = IntegerEntry(host_, list, "CID");
    if (auto blobs = host_.Property(list, "VEV")) {
      for (HostValue blob : host_.Elements(*blobs)) {
        event.blobs.push_back({IntegerEntry(host_, blob, "id"), FloatEntry(host_, blob, "x"),
                               FloatEntry(host_, blob, "y"), FloatEntry(host_, blob, "dx"),
                               FloatEntry(host_, blob, "dy"), FloatEntry(host_, blob, "accel")});
      }
    }
  }
  events_.push_back(event);
  // The hook's reference points into events_, so it holds only until the hook clears the recorder
  // or another event is recorded.
  if (afterEvent_) afterEvent_(events_.back());
  return kEmptyValue;
}

size_t EventRecorder::CountOf(int32_t cmd) const {
  size_t count = 0;
  for (const DeliveredEvent& event : events_) count += event.cmd == cmd ? 1 : 0;
  return count;
}

std::vector<DeliveredEvent> EventRecorder::EventsOf(int32_t cid) const {
  std::vector<DeliveredEvent> of;
  for (const DeliveredEvent& event : events_) {
    if (event.cid == cid) of.push_back(event);
  }
  return of;
}

std::string Kinds(const std::vector<DeliveredEvent>& events) {
  std::string kinds;
  for (const DeliveredEvent& event : events) {
    if (!kinds.empty()) kinds += ' ';
    kinds += std::to_string(event.cmd);
  }
  return kinds;
}

}  // namespace reliability
}  // namespace zamu
