// Fuzz target: tracker bytes through the whole module to a script handler, deterministically.
// The input says how the peer writes (the segments, and whether the handler reads after each)
// and how it ends (close, reset, or staying open). One connection handler of a VEV object's
// connector is driven on this thread over a socket pair, as its reactor would drive it: while
// the handle is readable, handle_input; on -1, the reactor's removal. Idle notifications then
// deliver the events to the script, and the delivered property lists must equal those built
// from the reference cut, with every value and record freed. The stand-in makes the object; the
// deliveries go through the minimal host's services, which only number the values they make,
// so that an input costs the module's own work rather than the stand-in's bookkeeping.
//
// A delivery costs far more than cutting the frame it carries, and every delivery runs the same
// code, so an input's first events (up to kScriptEvents of them, kScriptSamples samples in all)
// go through the script; the rest are taken from the queue and compared record by record, so
// that a long stream is still checked to its end without making every input slow.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/moa_ids.h"
#include "module/exports.h"
#include "script/script_value.h"
#include "stage/host.h"
#include "stage/ref.h"
#include "tests/fuzz/rig_target.h"
#include "tests/fuzz/stream_plan.h"
#include "tests/support/minimal_host.h"
#include "tests/support/reference_cut.h"
#include "tracker/ccr_connector.h"
#include "tracker/event_counts.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace fuzz {
namespace {

using ConnectorBase = ACE_Connector<CCRClientHandler, ACE_SOCK_Connector>;

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "tracker delivery: %s %s\n", what, detail.c_str());
  std::abort();
}

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

// The values the minimal host made for the deliveries of one input, by handle, and the event
// lists handed to the script handler. Its storage is reused from input to input.
class DeliveredValues : public ValueObserver {
 public:
  struct Value {
    Made made;
    int32_t references;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // (key, value); key 0 in a list
  };

  void OnMade(uint32_t handle, const Made& made) override {
    if (handle > values_.size()) values_.resize(handle);
    Value& value = values_[handle - 1];
    value.made = made;
    value.references = 1;
    value.entries.clear();
    made_ = handle;
  }
  void OnAppend(uint32_t list, uint32_t key, uint32_t value) override {
    if (Mutable(list) == nullptr || Find(value) == nullptr) {
      Fail("append to or of an unknown value");
    }
    Mutable(list)->entries.emplace_back(key, value);
  }
  void OnAddRef(uint32_t handle) override { Live(handle)->references += 1; }
  void OnRelease(uint32_t handle) override {
    if (--Live(handle)->references < 0) Fail("a value released once too often");
  }
  void OnHandler(HostSymbol, int32_t count, const HostValue* args) override {
    if (count != 2) Fail("handler called with the wrong arguments");
    lists_.push_back(MinimalServices::HandleOf(args[1]));
  }

  const Value* Find(uint32_t handle) const {
    return handle >= 1 && handle <= made_ ? &values_[handle - 1] : nullptr;
  }
  const std::vector<uint32_t>& lists() const { return lists_; }
  // Whether every value made since Reset was released.
  bool AllReleased() const {
    for (uint32_t handle = 1; handle <= made_; ++handle) {
      if (values_[handle - 1].references != 0) return false;
    }
    return true;
  }
  void Reset() {
    made_ = 0;
    lists_.clear();
  }

 private:
  Value* Mutable(uint32_t handle) {
    return handle >= 1 && handle <= made_ ? &values_[handle - 1] : nullptr;
  }
  Value* Live(uint32_t handle) {
    Value* value = Mutable(handle);
    if (value == nullptr) Fail("a reference to an unknown value");
    return value;
  }

  std::vector<Value> values_;
  uint32_t made_ = 0;
  std::vector<uint32_t> lists_;
};

// One VEV object on an in-process stand-in host, its script handler collecting what arrives.
class Rig {
 public:
  friend Rig& LongLivedRig<Rig>();  // the only one to make and delete it

  void Check(const uint8_t* data, size_t size) {
    StreamPlan& plan = plan_;
    DecodeStreamPlan(data, size, plan);
    const int32_t cid = ++lastCid_;
    Connect();
    const char* bytes = plan.stream.data();
    for (const StreamSegment& segment : plan.segments) {
      if (!Write(bytes, segment.size)) break;
      bytes += segment.size;
      if (segment.readAfter) Drive();
    }
    const bool peerCloses = plan.ending != StreamEnding::kStayOpen;
    if (handler_ != nullptr) {
      if (plan.ending == StreamEnding::kReset) LeaveUnreadByPeer();
      if (peerCloses) ClosePeer();
      Drive();
    }
    Expect(ConnectionEvents(reinterpret_cast<const uint8_t*>(plan.stream.data()),
                            plan.stream.size(), peerCloses),
           cid);
    if (handler_ != nullptr) {  // it stayed open: a close now must arrive on its own
      ClosePeer();
      Drive();
      Expect({{2, 0, {}}}, cid);
    }
    ClosePeer();
    if (handler_ != nullptr) Fail("handler still open after its peer closed");
    if (connector_->ConnectionCount() != 0) Fail("closed connection still registered");
    if (LiveEventRecords() != 0) Fail("event records not freed");
    if (host_.LiveValues() != baselineValues_) Fail("host values not released");
    if (host_.FaultCount() != 0) Fail("host faults", host_.Faults().front());
  }

 private:
  static constexpr char kModuleTag = 0;
  // What an input delivers through the script at most (see the top of the file).
  static constexpr size_t kScriptEvents = 8;
  static constexpr int32_t kScriptSamples = 16;
  enum Key { kCmd, kCid, kVev, kId, kX, kY, kDx, kDy, kAccel, kKeys };

  Rig() {
    stage::ClassForm form{};
    form.classId = kClassIdCScript;
    if (DllGetClassForm(&kClassIdCScript, &form.instanceSize, &form.init, &form.dispose) != 0) {
      Fail("no class form");
    }
    form.getInterface = &DllGetInterface;
    form.owner = &kModuleTag;
    stage::Ref<IMoaUnknown> hostObject = host_.CreateObject(form);
    stage::Ref<IMoaMmXValue> xvalue =
        stage::QueryRef<IMoaMmXValue>(hostObject.get(), kIID_IMoaMmXValue);
    if (!xvalue) Fail("no value interface");
    object_ = host_.WrapXValue(xvalue.get());
    connector_ = static_cast<CScript_IMoaMmXValue*>(xvalue.get())->instance()->connector;

    script_ = host_.Script("receiver");
    host_.AddRef(script_);
    if (host_.WriteProperty(object_, "ScriptObject", script_) != 0 ||
        host_.WriteProperty(object_, "OnData", host_.Symbol("onData")) != 0) {
      Fail("object refused its script");
    }
    const char* names[] = {"CMD", "CID", "VEV", "id", "x", "y", "dx", "dy", "accel"};
    for (int key = 0; key < kKeys; ++key) keys_[key] = MinimalServices::SymbolFor(names[key]);
    baselineValues_ = host_.LiveValues();
    host_.ForwardServiceQueries(&services_);
  }

  ~Rig() {
    host_.ForwardServiceQueries(nullptr);
    host_.Release(object_);
    host_.Release(script_);
  }

  // A handler over a fresh socket pair, made and opened as the connector makes and opens the
  // handler of a connection it has just established.
  void Connect() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) Fail("no socket pair");
    handlerFd_ = pair[0];
    peer_ = pair[1];
    waiting_ = false;
    auto* handler = new CCRClientHandler;
    handler->reactor(connector_->reactor());
    handler->set_connector(connector_);
    handler->peer().set_handle(handlerFd_);
    if (handler->open(static_cast<ConnectorBase*>(connector_)) == -1) {
      handler->close(0);  // as the connector does: its close event is queued, it is deleted
      handlerFd_ = -1;
      return;
    }
    handler_ = handler;
  }

  // Everything the handle offers, as the reactor would dispatch it. It is asked whether it is
  // readable unless bytes or the peer's close are known to wait.
  void Drive() {
    while (handler_ != nullptr && (waiting_ || Readable(handlerFd_))) {
      waiting_ = false;
      if (handler_->handle_input(handlerFd_) == -1) {
        connector_->reactor()->remove_handler(handler_, ACE_Event_Handler::READ_MASK);
        handler_ = nullptr;
        handlerFd_ = -1;
      }
    }
  }

  // False once the handler has closed: later bytes go nowhere.
  bool Write(const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
      if (handler_ == nullptr) return false;
      const ssize_t sent = ::send(peer_, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        done += static_cast<size_t>(sent);
        waiting_ = true;
      } else if (sent < 0 && errno == EAGAIN) {
        Drive();  // the pair is full: the handler reads, whatever the plan says
      } else {
        Fail("peer write failed", std::strerror(errno));
      }
    }
    return handler_ != nullptr;
  }

  // A peer that closes with bytes of its own unread resets the connection: the handler then
  // reads what was sent and then an error instead of the end of the stream.
  void LeaveUnreadByPeer() {
    if (::send(handlerFd_, "", 1, MSG_NOSIGNAL) != 1) Fail("no byte for the peer");
  }

  void ClosePeer() {
    if (peer_ >= 0) {
      ::close(peer_);
      waiting_ = true;  // the end of the stream
    }
    peer_ = -1;
  }

  using Value = DeliveredValues::Value;
  using Kind = ValueObserver::Kind;

  const Value* Of(uint32_t handle, Kind kind) {
    const Value* value = values_.Find(handle);
    return value != nullptr && value->made.kind == kind ? value : nullptr;
  }
  bool IsInteger(uint32_t handle, int32_t want) {
    const Value* value = Of(handle, Kind::kInteger);
    return value != nullptr && value->made.integer == want;
  }
  // Floats by value, any NaN equal to any NaN.
  bool IsFloat(uint32_t handle, float want) {
    const Value* value = Of(handle, Kind::kFloat);
    if (value == nullptr) return false;
    const double got = value->made.number;
    if (std::isnan(want)) return std::isnan(got);
    return got == static_cast<double>(want) && std::signbit(got) == std::signbit(want);
  }
  bool IsKey(uint32_t handle, Key key) {
    const Value* value = Of(handle, Kind::kSymbol);
    return value != nullptr && value->made.symbol == keys_[key];
  }

  // Whether `got` is the property list of `want`: [#CMD: c, #CID: n] and for a frame #VEV, a
  // list of [#id: i, #x: x, #y: y, #dx: dx, #dy: dy, #accel: a], each a sample as received.
  bool Matches(uint32_t got, const CutEvent& want, int32_t cid) {
    const Value* list = Of(got, Kind::kPropList);
    const size_t size = want.cmd == 3 ? 3 : 2;
    if (list == nullptr || list->entries.size() != size) return false;
    const auto& entries = list->entries;
    if (!IsKey(entries[0].first, kCmd) || !IsInteger(entries[0].second, want.cmd)) return false;
    if (!IsKey(entries[1].first, kCid) || !IsInteger(entries[1].second, cid)) return false;
    if (want.cmd != 3) return true;
    const Value* blobs = Of(entries[2].second, Kind::kList);
    if (!IsKey(entries[2].first, kVev) || blobs == nullptr) return false;
    if (blobs->entries.size() != static_cast<size_t>(want.count)) return false;
    for (size_t i = 0; i < blobs->entries.size(); ++i) {
      int32_t id;
      float fields[5];
      std::memcpy(&id, want.samples.data() + 24 * i, sizeof id);
      std::memcpy(fields, want.samples.data() + 24 * i + 4, sizeof fields);
      const Value* blob = Of(blobs->entries[i].second, Kind::kPropList);
      if (blobs->entries[i].first != 0 || blob == nullptr || blob->entries.size() != 6) {
        return false;
      }
      if (!IsKey(blob->entries[0].first, kId) || !IsInteger(blob->entries[0].second, id)) {
        return false;
      }
      for (int f = 0; f < 5; ++f) {
        if (!IsKey(blob->entries[1 + f].first, static_cast<Key>(kX + f))) return false;
        if (!IsFloat(blob->entries[1 + f].second, fields[f])) return false;
      }
    }
    return true;
  }

  // A value as text, for the report of a difference.
  std::string Print(uint32_t handle) {
    const Value* value = values_.Find(handle);
    if (value == nullptr) return "?";
    switch (value->made.kind) {
      case Kind::kInteger:
        return std::to_string(value->made.integer);
      case Kind::kFloat:
        return std::to_string(value->made.number);
      case Kind::kSymbol:
        return "#" + std::to_string(value->made.symbol);
      case Kind::kString:
        return "\"\"";
      case Kind::kList:
      case Kind::kPropList: {
        std::string text = "[";
        for (const auto& [key, item] : value->entries) {
          if (text.size() > 1) text += ", ";
          if (key != 0) text += Print(key) + ": ";
          text += Print(item);
        }
        return text + "]";
      }
    }
    return "?";
  }

  // Whether a queued record is the event `want` of connection `cid`. The samples are compared
  // word by word: libFuzzer would take a memcmp of them for a hint and scan every byte again.
  static bool IsRecordOf(const TrackerEvent& got, const CutEvent& want, int32_t cid) {
    if (got.CID != cid || got.CMD != want.cmd) return false;
    if (want.cmd != 3) return true;
    if (got.count != want.count) return false;
    const char* bytes = want.samples.data();
    for (size_t at = 0; at < want.samples.size(); at += sizeof(uint32_t)) {
      uint32_t a;
      uint32_t b;
      std::memcpy(&a, reinterpret_cast<const char*>(got.samples) + at, sizeof a);
      std::memcpy(&b, bytes + at, sizeof b);
      if (a != b) return false;
    }
    return true;
  }

  // Takes every queued event and compares them with `events`, in order: the first ones through
  // the script, the rest from the queue.
  void Expect(const std::vector<CutEvent>& events, int32_t cid) {
    size_t scripted = 0;
    for (int32_t samples = 0; scripted < events.size() && scripted < kScriptEvents; ++scripted) {
      samples += events[scripted].count;
      if (samples > kScriptSamples) break;
    }
    // One event per idle notification.
    for (size_t i = 0; i < scripted && values_.lists().size() == i; ++i) host_.PumpIdle();
    const std::vector<uint32_t>& delivered = values_.lists();
    bool same = delivered.size() == scripted;
    for (size_t i = 0; same && i < scripted; ++i) same = Matches(delivered[i], events[i], cid);
    if (!same) {
      std::string got;
      for (uint32_t list : delivered) got += Print(list) + "\n";
      Fail("delivered events differ; want", Describe(events) + "\ngot\n" + got);
    }
    for (size_t i = scripted; i < events.size(); ++i) {
      TrackerEvent* record = connector_->PopEvent();
      const bool expected = record != nullptr && IsRecordOf(*record, events[i], cid);
      FreeEvent(record);
      if (!expected) {
        Fail("queued event differs; want", Describe(events) + "at " + std::to_string(i));
      }
    }
    // The queue is empty now: a notification delivers nothing.
    host_.PumpIdle();
    if (delivered.size() != scripted) Fail("delivered more events than queued", Describe(events));
    if (!values_.AllReleased()) Fail("values of a delivery not released");
    values_.Reset();
    services_.ResetHandles();
  }

  stage::Host host_;
  HostValue object_ = kEmptyValue;
  HostValue script_ = kEmptyValue;
  HostSymbol keys_[kKeys] = {};
  CCRConnector* connector_ = nullptr;
  CCRClientHandler* handler_ = nullptr;  // the open connection's, or null once it closed
  int handlerFd_ = -1;
  int peer_ = -1;
  bool waiting_ = false;  // bytes or the peer's close wait for the handler
  StreamPlan plan_;       // the input's, its storage kept from input to input
  int32_t lastCid_ = 0;
  size_t baselineValues_ = 0;
  DeliveredValues values_;
  MinimalServices services_{&values_};
};

}  // namespace

void CheckInput(const uint8_t* data, size_t size) { LongLivedRig<Rig>().Check(data, size); }

}  // namespace fuzz
}  // namespace zamu
