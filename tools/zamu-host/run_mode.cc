/*
 * Runs one module object against a set of tracker addresses and prints what it delivers until a
 * stop condition holds. Run makes the object and a script object whose handler leads to Deliver,
 * opens the addresses, starts the network thread and enters Pump, which opens due addresses and
 * steps the pacer. Deliver prints an event, then updates the tally and the connection book, and
 * Pump reads both to decide whether to go on. The object is released before the closing summary is
 * written.
 */
#include "tools/zamu-host/run_mode.h"

#include <chrono>
#include <vector>

#include "tools/zamu-host/address_probe.h"
#include "tools/zamu-host/change_view.h"
#include "tools/zamu-host/connection_book.h"
#include "tools/zamu-host/event_tally.h"
#include "tools/zamu-host/owned_value.h"
#include "tools/zamu-host/result_code_names.h"
#include "tools/zamu-host/value_json.h"

namespace zamu {
namespace {

using console::OwnedValue;

// Keeps references to the host, settings, streams and clock, so all of them must outlive it.
class EventRun {
 public:
  EventRun(stage::Host& host, const RunSettings& settings, std::ostream& out, std::ostream& errors,
           console::IdleClock& clock)
      : host_(host),
        settings_(settings),
        out_(out),
        errors_(errors),
        clock_(clock),
        pacer_(host, clock),
        book_(settings.reconnect),
        changes_(out, settings.json) {}

  int Run(stage::ModuleLibrary& module) {
    MoaError code = 0;
    OwnedValue object(host_, module.New(&code));
    // The kind of the value decides, not the code, which only goes into the message.
    if (host_.KindOf(object.get()) != stage::ValueKind::kObject) {
      errors_ << "zamu-host: new() made no object (" << console::DescribeResultCode(code) << ")\n";
      return 1;
    }
    OwnedValue script(host_, host_.Script("zamu-host"));
    // The event is the second argument; a call with fewer than two is ignored. The handler
    // captures this, so it must not be called once the run object is gone.
    host_.SetHandler(script.get(), "onData", [this](const std::vector<HostValue>& args) {
      if (args.size() >= 2) Deliver(args[1]);
      return kEmptyValue;
    });
    // Share adds a reference for the write, so the one held here remains for script.Reset() below.
    // A failed write is reported but does not end the run.
    Check(host_.WriteProperty(object.get(), "ScriptObject", script.Share()), "ScriptObject");
    Check(host_.WriteProperty(object.get(), "OnData", host_.Symbol("onData")), "OnData");
    for (const std::string& address : settings_.addresses) Open(object.get(), address);

    // A thread that did not start skips only the pumping: the releases and the summary below still
    // happen, with status 1.
    int status = StartNetworkThread(object.get()) ? Pump(object.get()) : 1;
    object.Reset();  // disposes the object: its connections close, its thread ends
    script.Reset();
    // A connection that ended while its tracker still accepts was ended by what the tracker
    // sent, or by the tracker itself: the summary points to zamu-tracker check for it.
    errors_ << Prefixed(tally_.Summary(
        [this](int32_t cid) { return book_.AddressOf(cid); }, pacer_.sent(), clock_.Now(),
        [](const std::string& address) {
          return AcceptsConnections(address, std::chrono::milliseconds(500));
        }));
    errors_.flush();
    return status;
  }

 private:
  void Check(MoaError code, const char* property) {
    if (code != 0) {
      errors_ << "zamu-host: writing " << property << " answered "
              << console::DescribeResultCode(code) << '\n';
    }
  }

  void Open(HostValue object, const std::string& address) {
    HostValue result = kEmptyValue;
    MoaError code = host_.CallMethod(object, "Open", {host_.String(address)}, &result);
    // Owned before the code is checked, so the early return releases the answer too.
    OwnedValue answer(host_, result);
    if (code != 0) {
      errors_ << "zamu-host: Open(\"" << address << "\") answered "
              << console::DescribeResultCode(code) << '\n';
      return;
    }
    // Entered even when the answer is -1, unlike a call that failed with a code, which never
    // reaches the book.
    book_.Opened(address);
    // An answer that is not an integer counts as -1 too.
    if (host_.IntegerOf(answer.get()).value_or(-1) == -1) {
      errors_ << "zamu-host: cannot open " << address
              << " (Open answered -1): " << NotOpened(address) << '\n';
    }
  }

  bool StartNetworkThread(HostValue object) {
    HostValue result = kEmptyValue;
    MoaError code = host_.CallMethod(object, "reactor_run", {}, &result);
    OwnedValue answer(host_, result);
    if (code != 0 || host_.IntegerOf(answer.get()).value_or(-1) == -1) {
      errors_ << "zamu-host: reactor_run could not start the network thread\n";
      return false;
    }
    return true;
  }

  int Pump(HostValue object) {
    auto start = start_;
    std::optional<console::IdleClock::TimePoint> end;
    if (settings_.duration) {
      // Counted from start_, so the time spent on making the object and the first Opens is part of
      // it: a duration of 2.5 ends 2,500,000,000 ns after start_.
      end = start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::duration<double>(*settings_.duration));
    }
    while (!clock_.Interrupted()) {
      if (!out_) break;  // the reader went away (a closed pipe): nobody sees more events
      if (end && clock_.Now() >= *end) break;
      if (settings_.count && tally_.events() >= static_cast<uint64_t>(*settings_.count)) break;
      if (!book_.Active() && !settings_.untilStopped) break;  // nothing more can arrive
      // Due addresses are opened here, between pacer steps, not from inside Deliver.
      for (const std::string& address : book_.TakeDue(clock_.Now())) Open(object, address);
      pacer_.Step();
    }
    if (!out_) {
      errors_ << "zamu-host: cannot write the events any more (the output was closed)\n";
      return 1;
    }
    // Events still queued when the run stopped may hold the CMD 0; they are not counted.
    if (tally_.OfKind(0) == 0) {
      // This applies to a run ended by its limits or an interrupt as well: without a delivered CMD
      // 0 the status is 1.
      errors_ << "zamu-host: no connection was opened\n";
      return 1;
    }
    return 0;
  }

  // The printing script object's handler: one line per event, then the bookkeeping.
  void Deliver(HostValue event) {
    int32_t cmd = Field(event, "CMD");
    int32_t cid = Field(event, "CID");
    if (settings_.changes) {
      // These two kinds answer an Open, so their address comes from the book's next unanswered
      // one; other kinds pass an empty address.
      const bool first = cmd == kCmdOpened || cmd == kCmdConnectFailed;
      std::string address = first ? book_.NextToAnswer() : "";
      changes_.Event(cmd, cid, address,
                     cmd == kCmdFrame ? BlobsOfEvent(host_, event) : std::vector<BlobSample>(),
                     std::chrono::duration<double>(clock_.Now() - start_).count());
    } else {
      out_ << (settings_.json ? ValueToJson(host_, event) : host_.Print(event)) << '\n';
    }
    // Flushing after each event lets a reader follow live and makes a closed pipe show in out_,
    // which Pump tests before its next step.
    out_.flush();
    uint64_t blobs = 0;
    if (auto samples = host_.Property(event, "VEV")) blobs = host_.Elements(*samples).size();
    tally_.Count(cmd, cid, blobs, clock_.Now());
    if (settings_.observer) {
      settings_.observer->Delivered(host_, event, cmd, cid, blobs, book_.AddressFor(cmd, cid));
    }
    // Comes last because NextToAnswer and AddressFor above must see the book as it was before this
    // event.
    book_.Delivered(cmd, cid, clock_.Now());
  }

  // Answers -1 both for a missing key and for a value that is not an integer.
  int32_t Field(HostValue event, const char* key) {
    auto value = host_.Property(event, key);
    return value ? host_.IntegerOf(*value).value_or(-1) : -1;
  }

  // What an Open that answered -1 means, and what to do about it.
  static std::string NotOpened(const std::string& address) {
    std::string port = address.substr(address.rfind(':') + 1);
    return "nothing listens there, or the tracker did not accept within the 10 microseconds the "
           "module waits (in practice only one on this machine does); for a test tracker there: "
           "zamu-tracker serve --port " +
           port;
  }

  // Puts the program name before each line: "a\nb" becomes two prefixed lines, both ended by a
  // newline, and empty text stays empty.
  static std::string Prefixed(const std::string& lines) {
    std::string text;
    size_t start = 0;
    while (start < lines.size()) {
      size_t end = lines.find('\n', start);
      if (end == std::string::npos) end = lines.size();
      text += "zamu-host: " + lines.substr(start, end - start) + "\n";
      start = end + 1;
    }
    return text;
  }

  stage::Host& host_;
  const RunSettings& settings_;
  std::ostream& out_;
  std::ostream& errors_;
  console::IdleClock& clock_;
  console::IdlePacer pacer_;
  ConnectionBook book_;
  ChangeView changes_;
  EventTally tally_;
  // The initializer reads clock_, so this member must stay declared after it.
  const console::IdleClock::TimePoint start_ = clock_.Now();  // when the run began
};

}  // namespace

int RunEvents(stage::Host& host, stage::ModuleLibrary& module, const RunSettings& settings,
              std::ostream& out, std::ostream& errors, console::IdleClock& clock) {
  return EventRun(host, settings, out, errors, clock).Run(module);
}

}  // namespace zamu
