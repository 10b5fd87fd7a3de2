// zamu.xtra in the stand-in at scale, with the tracker in a child process: a host that already
// has 5,000 descriptors open, one object with 10,000 connections, 2,000 objects disposed in
// random order while they stream.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/child_tracker.h"
#include "bench/process_usage.h"
#include "bench/result_table.h"
#include "bench/scale_benchmarks.h"
#include "stage/host.h"
#include "stage/module_library.h"
#include "tests/support/xtra_calls.h"
#include "tracker/tracker_event.h"

namespace zamu {
namespace bench {
namespace {

// Three scenarios run one after another, each on its own Stage and each printing rows through
// PrintFigure or PrintMissing. Script objects made by the module connect to the child tracker, and
// events reach a Receiver while the host is pumped for idle ticks. The Receiver keeps one list of
// numbers per connection id, and the scenarios judge order and completeness from these lists after
// pumping. A Receiver uses the Stage's host until its destructor, so it is declared after the
// Stage and goes first.
constexpr int kPreOpened = 5000;
constexpr int kPreOpenedConnections = 4;
// With the CMD 0 event that opens a stream, a complete one is 11 events: 4 connections make 44,
// 10,000 make 110,000.
constexpr int kFramesEach = 10;
constexpr int kConnections = 10000;
constexpr int kObjects = 2000;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The events one script object receives, per connection id: the frame ids in order, with -1
// for CMD 0 and -2 for anything else.
class Receiver {
 public:
  // The handler captures `this`, so a Receiver must stay at one address while its script object
  // can be called. ManyObjects therefore holds them by unique_ptr, which lets its vector grow
  // without moving them.
  explicit Receiver(stage::Host& host)
      : host_(host), script_(host.Script("receiver", {{"onEvent", [this](const auto& args) {
                                                         Record(args);
                                                         return kEmptyValue;
                                                       }}})) {}
  ~Receiver() { host_.Release(script_); }

  // The reference added here is separate from the one ~Receiver releases. The symbol must match
  // the handler name given in the constructor, since it names the method to call.
  void Attach(HostValue object) {
    host_.AddRef(script_);
    host_.WriteProperty(object, "ScriptObject", script_);
    host_.WriteProperty(object, "OnData", host_.Symbol("onEvent"));
  }
  long events() const { return events_; }
  // The first entry is taken to be the CMD 0 mark and left out: {-1, 0, 1, 2} gives 3. An id never
  // seen gives 0, the same as a stream that has only opened.
  long framesOf(int32_t cid) const {
    auto it = streams_.find(cid);
    return it == streams_.end() ? 0 : static_cast<long>(it->second.size()) - 1;
  }
  // CMD 0, then frames 0, 1, 2 ... without a gap (from `first` on).
  bool Unbroken(int32_t cid, bool fromZero) const {
    auto it = streams_.find(cid);
    if (it == streams_.end() || it->second.empty() || it->second[0] != -1) return false;
    // Entry 0 is the opening mark, so the first pair compared is entries 1 and 2. {-1, 0, 1, 2}
    // passes; {-1, 0, 2} fails because 2 is not 0 + 1, and a repeated frame fails the same way.
    for (size_t i = 2; i < it->second.size(); ++i) {
      if (it->second[i] != it->second[i - 1] + 1) return false;
    }
    // Without `fromZero` the first frame may have any number, so {-1, 7, 8} passes. A stream that
    // has opened but has no frames yet counts as unbroken in both modes.
    return !fromZero || it->second.size() < 2 || it->second[1] == 0;
  }

 private:
  void Record(const std::vector<HostValue>& args) {
    // Counted before the arguments are checked, so the waits on events() see every call, even one
    // that adds nothing to a stream.
    ++events_;
    if (args.size() != 2) return;
    auto cmd = host_.Property(args[1], "CMD");
    auto cid = host_.Property(args[1], "CID");
    if (!cmd || !cid) return;
    const int32_t kind = host_.IntegerOf(*cmd).value_or(-3);
    int32_t value = kind == kCmdOpened ? -1 : -2;
    if (kind == kCmdFrame) {
      // The id of the first blob serves as the frame's number. A frame with no blobs, or whose
      // first blob has no integer id, is stored as -2 and so shows up as a break between numbered
      // frames.
      if (auto blobs = host_.Property(args[1], "VEV")) {
        const std::vector<HostValue> list = host_.Elements(*blobs);
        auto id = list.empty() ? std::nullopt : host_.Property(list[0], "id");
        value = id ? host_.IntegerOf(*id).value_or(-2) : -2;
      }
    }
    streams_[host_.IntegerOf(*cid).value_or(-1)].push_back(value);
  }

  stage::Host& host_;
  HostValue script_;
  long events_ = 0;
  std::map<int32_t, std::vector<int32_t>> streams_;
};

// One script object's answer to a method, as an integer (-1 when there is none).
int IntegerCall(stage::Host& host, HostValue object, const std::string& method,
                std::vector<HostValue> args) {
  // Folding a missing answer into -1 lets callers test for failure once: Open succeeds only with
  // 0, and reactor_run fails with -1.
  return CallInteger(host, object, method, std::move(args)).value_or(-1);
}

// The child tracker and the stand-in with zamu.xtra loaded.
struct Stage {
  // Members are built in declaration order, so host and error exist before Load receives them.
  // Destruction runs backwards: the module goes while its host is still alive. Moving `module`
  // above either one would break this.
  Stage(const char* program, const char* xtraPath)
      : tracker(program), module(stage::ModuleLibrary::Load(xtraPath, host, &error)) {}
  bool ok() const { return tracker.ok() && module != nullptr; }

  ChildTracker tracker;
  stage::Host host;
  std::string error;
  std::unique_ptr<stage::ModuleLibrary> module;
};

// Checks `done` first, so a condition already met returns true without a tick. The deadline is
// looked at only between ticks, so a long tick can overrun it. The scenarios ignore the answer and
// let their figures show what did not arrive.
bool PumpUntil(stage::Host& host, const std::function<bool()>& done, double deadlineMs) {
  const Clock::time_point start = Clock::now();
  while (!done()) {
    if (MsSince(start) > deadlineMs) return false;
    host.PumpIdle(1);
  }
  return true;
}

void PreOpenedDescriptors(const char* program, const char* xtraPath) {
  const std::string name = "scale: " + std::to_string(kPreOpened) + " descriptors open first, " +
                           std::to_string(kPreOpenedConnections) + " connections";
  std::vector<int> held;
  while (static_cast<int>(held.size()) < kPreOpened) {
    // New descriptors take the lowest free number, so once 5,000 are held every later socket is
    // numbered 5,000 or higher, well past the 1,024 that select's fd_set covers on Linux.
    // O_CLOEXEC keeps them out of any program executed from here.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    held.push_back(fd);
  }
  auto release = [&] {
    for (int fd : held) ::close(fd);
  };
  if (static_cast<int>(held.size()) < kPreOpened) {
    release();
    PrintMissing(name, "frames", "the descriptor limit is below " + std::to_string(kPreOpened));
    return;
  }
  Stage stage(program, xtraPath);
  ChildTracker& tracker = stage.tracker;
  stage::Host& host = stage.host;
  Receiver receiver(host);
  // Starts as an error, so a Stage that failed to load, where New is not called, also leaves
  // `opened` false.
  MoaError made = -1;
  HostValue object = stage.ok() ? stage.module->New(&made) : kEmptyValue;
  bool opened = made == 0;
  if (opened) {
    receiver.Attach(object);
    for (int i = 0; i < kPreOpenedConnections; ++i) {
      opened = opened && IntegerCall(host, object, "Open", {host.String(tracker.address())}) == 0;
    }
    opened = opened && IntegerCall(host, object, "reactor_run", {}) != -1;
  }
  // All 4 connections must be accepted before frames are sent; then 40 frames and 4 opening events
  // are awaited. Otherwise nothing is sent.
  const long sent = opened && tracker.WaitAccepted(kPreOpenedConnections) == kPreOpenedConnections
                        ? kPreOpenedConnections * kFramesEach
                        : 0;
  if (sent > 0) tracker.SendFramesToAll(kFramesEach);
  PumpUntil(
      host, [&] { return receiver.events() >= sent + kPreOpenedConnections; }, 10000);
  long inOrder = 0;
  for (int32_t cid = 1; cid <= kPreOpenedConnections; ++cid) {
    // A stream with a gap adds nothing, while one merely cut short adds the frames it has, so the
    // figure reaches 40 only when all four are whole.
    if (receiver.Unbroken(cid, true)) inOrder += receiver.framesOf(cid);
  }
  // The object goes before the module that made it, and the held descriptors are closed last, so
  // the high numbering lasts through the teardown.
  host.Release(object);
  stage.module.reset();
  release();
  PrintFigure({name + ": frames delivered in order", static_cast<double>(inOrder),
               static_cast<double>(kPreOpenedConnections * kFramesEach), "frames"});
}

void ManyConnections(const char* program, const char* xtraPath) {
  const std::string name = "scale: one object, " + std::to_string(kConnections) + " connections";
  Stage stage(program, xtraPath);
  if (!stage.ok()) {
    PrintMissing(name, "-", "no tracker or no module: " + stage.error);
    return;
  }
  ChildTracker& tracker = stage.tracker;
  stage::Host& host = stage.host;
  auto& module = stage.module;
  // Taken before the Receiver exists, which is why its one script object is subtracted from the
  // later count.
  const size_t valuesBefore = host.LiveValues();
  Receiver receiver(host);
  MoaError made = -1;
  HostValue object = module->New(&made);
  receiver.Attach(object);
  // The reactor is started before the first Open here, so every connection joins one that is
  // already running; the other two scenarios open first.
  IntegerCall(host, object, "reactor_run", {});
  const Clock::time_point opening = Clock::now();
  int open = 0;
  for (int i = 0; i < kConnections; ++i) {
    // The first refusal ends the loop, and the later steps go by `open`, so a lower limit shrinks
    // the run instead of failing it.
    if (IntegerCall(host, object, "Open", {host.String(tracker.address())}) != 0) break;
    ++open;
  }
  const double openMs = MsSince(opening);
  const long accepted = tracker.WaitAccepted(open);
  tracker.SendFramesToAll(kFramesEach);
  const long expected = accepted * (kFramesEach + 1);
  const Clock::time_point delivering = Clock::now();
  PumpUntil(
      host, [&] { return receiver.events() >= expected; }, 60000);
  const double deliverMs = MsSince(delivering);
  long inOrder = 0;
  for (int32_t cid = 1; cid <= open; ++cid) {
    // Stricter than Unbroken alone, which would also accept a stream that stopped early: exactly
    // 10 frames must have come.
    inOrder += receiver.Unbroken(cid, true) && receiver.framesOf(cid) == kFramesEach ? 1 : 0;
  }
  const Clock::time_point disposing = Clock::now();
  host.Release(object);
  const double disposeMs = MsSince(disposing);
  if (open < kConnections) {
    std::fprintf(stderr, "%s: only %d connections opened (%s)\n", name.c_str(), open,
                 "the descriptor limit, the ports or the listener's backlog refused more");
  }
  PrintFigure({name + ": opened", static_cast<double>(open), kConnections, "connections"});
  PrintFigure({name + ": streams complete and in order", static_cast<double>(inOrder),
               static_cast<double>(open), "connections"});
  PrintFigure({name + ": time to open them all", openMs, NAN, "ms"});
  PrintFigure({name + ": time to deliver every event", deliverMs, NAN, "ms"});
  // The 1000 in the baseline column is a fixed number of milliseconds, not a measurement, so a
  // ratio below 1 means disposal took under a second. The NAN rows have no baseline to compare
  // with.
  PrintFigure({name + ": disposal", disposeMs, 1000, "ms"});
  const size_t valuesAfter = host.LiveValues() - 1;  // the receiver's script object
  PrintFigure({name + ": stand-in values alive after disposal", static_cast<double>(valuesAfter),
               static_cast<double>(valuesBefore), "values"});
}

void ManyObjects(const char* program, const char* xtraPath) {
  const std::string name = "scale: " + std::to_string(kObjects) + " objects streaming";
  Stage stage(program, xtraPath);
  if (!stage.ok()) {
    PrintMissing(name, "-", "no tracker or no module: " + stage.error);
    return;
  }
  ChildTracker& tracker = stage.tracker;
  stage::Host& host = stage.host;
  auto& module = stage.module;
  std::vector<std::unique_ptr<Receiver>> receivers;
  std::vector<HostValue> objects;
  for (int i = 0; i < kObjects; ++i) {
    MoaError made = -1;
    HostValue object = module->New(&made);
    if (made != 0) break;
    receivers.push_back(std::make_unique<Receiver>(host));
    receivers.back()->Attach(object);
    // Stored before Open and reactor_run are tried, so an object that fails there is still
    // released by the disposal loop.
    objects.push_back(object);
    if (IntegerCall(host, object, "Open", {host.String(tracker.address())}) != 0 ||
        IntegerCall(host, object, "reactor_run", {}) == -1) {
      break;
    }
  }
  const int made = static_cast<int>(objects.size());
  tracker.WaitAccepted(made);
  tracker.Stream(10);
  PumpUntil(
      host,
      [&] {
        // Each object has a connection of its own, numbered 1. Waiting for a frame on every one
        // makes sure disposal begins with all of them streaming, unless the 30 seconds run out.
        return std::all_of(receivers.begin(), receivers.end(),
                           [](const auto& r) { return r->framesOf(1) > 0; });
      },
      30000);
  std::vector<int> order(made);
  for (int i = 0; i < made; ++i) order[i] = i;
  // The fixed seed repeats the same disposal order from run to run, which keeps the timings
  // comparable.
  std::shuffle(order.begin(), order.end(), std::mt19937(20261218));
  double slowestMs = 0;
  const Clock::time_point disposing = Clock::now();
  for (int k = 0; k < made; ++k) {
    const Clock::time_point one = Clock::now();
    host.Release(objects[order[k]]);
    slowestMs = std::max(slowestMs, MsSince(one));
    // For 2,000 objects this gives 100 ticks. They count in the total disposal time but not in the
    // slowest single one, which is taken before the tick.
    if (k % 20 == 0) host.PumpIdle(1);  // the others go on delivering
  }
  const double disposeMs = MsSince(disposing);
  tracker.StopStreaming();
  int unbroken = 0;
  // Each object's stream ends when it is disposed, so only gaps are checked here, not a length or
  // a first number.
  for (const auto& receiver : receivers) unbroken += receiver->Unbroken(1, false) ? 1 : 0;
  PrintFigure({name + ": made, each with its connection and thread", static_cast<double>(made),
               kObjects, "objects"});
  PrintFigure({name + ": streams unbroken", static_cast<double>(unbroken),
               static_cast<double>(made), "objects"});
  PrintFigure({name + ": disposal of all, random order", disposeMs, NAN, "ms"});
  PrintFigure({name + ": slowest single disposal", slowestMs, NAN, "ms"});
}

}  // namespace

void RunScale(const char* program, const char* xtraPath) {
  // This runs first and closes its 5,000 descriptors before returning, so they do not use up the
  // limit that the 10,000 connections need.
  PreOpenedDescriptors(program, xtraPath);
  ManyConnections(program, xtraPath);
  ManyObjects(program, xtraPath);
}

}  // namespace bench
}  // namespace zamu
